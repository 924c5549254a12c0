#include "lcu/import/clean_text.hpp"

#include <algorithm>
#include <vector>

#include "json/utf8.hpp"

namespace lark::lcu {
namespace {

// Texts come from JSON strings and are valid UTF-8; a stray bad byte still counts as one
// replacement character rather than breaking the count.
std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t bad = 0;
    const std::size_t len = json::detail::utf8_sequence(text, i, bad);
    if (len == 0) {
      out.push_back(U'\uFFFD');
      i += bad;
      continue;
    }
    const auto b = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]));
    };
    char32_t c = 0;
    switch (len) {
      case 1:
        c = b(0);
        break;
      case 2:
        c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        break;
      case 3:
        c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        break;
      default:
        c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
    out.push_back(c);
    i += len;
  }
  return out;
}

std::string encode(const std::vector<char32_t>& chars, std::size_t begin, std::size_t end) {
  std::string out;
  for (std::size_t i = begin; i < end; ++i) json::detail::append_utf8(out, chars[i]);
  return out;
}

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::size_t count_chars(std::string_view text) {
  return decode(text).size();
}

std::string clean_text(std::string_view text, std::size_t limit) {
  // Controls go before the trim: a blank hidden between two of them would otherwise survive it
  // and, behind a prefix, read as part of the prefix.
  std::vector<char32_t> visible;
  for (char32_t c : decode(text)) {
    if (!is_control(c)) visible.push_back(c);
  }
  std::size_t begin = 0;
  std::size_t end = visible.size();
  while (begin < end && is_white_space(visible[begin])) ++begin;
  while (end > begin && is_white_space(visible[end - 1])) --end;
  return encode(visible, begin, std::min(end, begin + limit));
}

std::string keep_chars(std::string_view text, std::size_t limit) {
  const auto chars = decode(text);
  return encode(chars, 0, std::min(limit, chars.size()));
}

std::string trim_white_space_end(std::string_view text) {
  const auto chars = decode(text);
  std::size_t end = chars.size();
  while (end > 0 && is_white_space(chars[end - 1])) --end;
  return encode(chars, 0, end);
}

}  // namespace lark::lcu
