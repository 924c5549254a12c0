#pragma once
#include <string>
#include <string_view>

namespace lark::lcu {

// "Basic " and the Base64 (RFC 4648, padded) of "riot:" followed by the password.
// The result is a secret: it goes into request headers only, never into a message.
std::string lcu_basic_auth(std::string_view password);

}  // namespace lark::lcu
