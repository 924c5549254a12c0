// UTF-8 decoding shared by the parser, the writer and the lossy conversion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lark::json::detail {

// Length of the well-formed UTF-8 sequence at s[i] (1..4), or 0 when it is ill-formed. On 0,
// `bad_len` is the length of the maximal ill-formed subpart to replace with one U+FFFD (>= 1).
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad_len);

void append_utf8(std::string& out, char32_t cp);

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace lark::json::detail
