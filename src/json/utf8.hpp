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

// The value of one hex digit of a \u escape, or -1 when the character is none.
constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character that a one-letter escape after a backslash stands for, or '\0' when the letter is
// not one of them (`u` is read apart, as four hex digits).
constexpr char simple_escape(char e) {
  switch (e) {
    case '"':
    case '\\':
    case '/':
      return e;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return '\0';
  }
}

}  // namespace lark::json::detail
