#pragma once
#include <string_view>

namespace lark::lcu {
// The League client's public root certificate (PEM, exactly as shipped: 1,518 bytes, CRLF lines).
// The only trust root of the shipped program; tests pass their own PEM instead.
std::string_view league_root_pem();
}  // namespace lark::lcu
