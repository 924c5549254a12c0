#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace lark::lcu {

// The cleaning rule for every text written into the League client: drop the control characters
// (U+0000..U+001F, U+007F..U+009F), then trim the White_Space at both ends, then keep the first
// `limit` characters. Characters are Unicode scalar values. The result may be empty.
std::string clean_text(std::string_view text, std::size_t limit);

// Removes the White_Space characters at the end only.
std::string trim_white_space_end(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// The first `limit` characters of UTF-8 text.
std::string keep_chars(std::string_view text, std::size_t limit);

// The number of characters (scalar values) of UTF-8 text.
std::size_t count_chars(std::string_view text);

}  // namespace lark::lcu
