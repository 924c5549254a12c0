#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "lcu/method.hpp"

namespace lark::lcu {

// Whether the pair may be requested from the League client. Paths are compared byte for byte:
// no decoding, no normalising, no query handling, so what is allowed is exactly what is sent.
bool lcu_endpoint_allowed(LcuMethod method, std::string_view path);

// The template with every "{id}" replaced by the id in decimal.
std::string fill_path_id(std::string_view path_template, std::uint64_t id);

}  // namespace lark::lcu
