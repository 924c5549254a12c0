/*
 * Reads a program file's version resource through the version API: the size query, the whole block
 * into a buffer, then lookups in that buffer for two entries of the "000004b0" string table and
 * for the fixed part. The result is empty when the file has no block or the fixed part cannot be
 * found; a missing string only leaves its field empty.
 */
#pragma once
// Reads the version block of a program file (link with `version`).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "windows_text/wide_text.hpp"

#include <windows.h>

namespace lark::testing {

struct VersionBlock {
  std::string file_version, product_version;  // the "000004b0" string table's entries
  std::string fixed_file_version, fixed_product_version;  // the fixed part, as "a.b.c.d"
};

inline std::optional<VersionBlock> read_version_block(const std::filesystem::path& program) {
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
  if (size == 0) return std::nullopt;
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(program.c_str(), 0, size, block.data())) return std::nullopt;
  auto text = [&](const wchar_t* name) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) {
      return std::string();
    }
    // The value points into `block`, so the conversion has to happen while the buffer is alive.
    return platform::windows::to_utf8(static_cast<const wchar_t*>(value));
  };
  auto numbers = [](DWORD ms, DWORD ls) {
    return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." +
           std::to_string(HIWORD(ls)) + "." + std::to_string(LOWORD(ls));
  };
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
    return std::nullopt;
  }
  return VersionBlock{text(L"FileVersion"), text(L"ProductVersion"),
                      numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS),
                      numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS)};
}

}  // namespace lark::testing
