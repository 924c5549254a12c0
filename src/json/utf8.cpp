// UTF-8 validation and lossy conversion (maximal ill-formed subparts become one U+FFFD each, the
// usual replacement practice).
#include "json/utf8.hpp"

#include "json/json.hpp"

namespace lark::json {
namespace detail {

// The lead byte fixes the sequence length. For E0, ED, F0 and F4 the second byte's range is
// narrowed, which refuses overlong forms, surrogates and code points above U+10FFFF. The caller
// must pass i < s.size().
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad_len) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  bad_len = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    // C0, C1, F5..FF and lone continuation bytes cannot start a sequence, so bad_len stays 1.
    return 0;
  }
  std::size_t k = 1;
  for (; k < need; ++k) {
    // When the input ends mid-sequence, bad_len becomes the bytes seen so far.
    if (i + k >= s.size()) break;
    const unsigned char b = byte(i + k);
    const unsigned char l = k == 1 ? lo : 0x80;
    const unsigned char h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) break;
  }
  if (k == need) return need;
  // For example, with E2 82 41 the loop stops at k = 2, so E2 82 becomes one U+FFFD and 41 is read
  // next.
  bad_len = k;
  return 0;
}

// The byte count is chosen by range, e.g. U+00E9 gives C3 A9. No range check is made, so cp must
// be a scalar value.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace detail

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0, bad = 0;
  while (i < bytes.size()) {
    const std::size_t n = detail::utf8_sequence(bytes, i, bad);
    // The first ill-formed sequence fails the whole text; an empty text is valid.
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0, bad = 0;
  while (i < bytes.size()) {
    const std::size_t n = detail::utf8_sequence(bytes, i, bad);
    if (n == 0) {
      out.append(detail::kReplacement);
      // bad is at least 1, so the loop always advances.
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace lark::json
