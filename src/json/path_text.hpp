#pragma once
// Paths as UTF-8 text and back, alike on every system: a plain std::string path is the ANSI code
// page on Windows, which cannot hold every name.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace lark::json {

// UTF-16 code units (as Windows names files) to UTF-8. A Windows name need not be valid UTF-16:
// an unpaired surrogate is no text and becomes U+FFFD instead of failing the whole path.
inline std::string utf16_to_utf8_lossy(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        static_cast<char32_t>(text[i + 1]) >= 0xDC00 && static_cast<char32_t>(text[i + 1]) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
#ifdef _WIN32
  // u8string() throws on an unpaired surrogate, which a Windows file name may hold.
  return utf16_to_utf8_lossy(path.native());
#else
  const auto text = path.u8string();
  return {text.begin(), text.end()};
#endif
}

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace lark::json
