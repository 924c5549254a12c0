#pragma once
// Paths as UTF-8 text and back, alike on every system: a plain std::string path is the ANSI code
// page on Windows, which cannot hold every name.
#include <filesystem>
#include <string>
#include <string_view>

namespace lark::json {

inline std::string path_to_utf8(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return {text.begin(), text.end()};
}

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace lark::json
