/*
 * Gets the running executable's path on Windows from the process's module file name.
 */
#include "facilities/install_target.hpp"

#include <windows.h>

#include <string>

namespace lark::facilities {

std::optional<std::filesystem::path> running_program() {
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    // A result as long as the buffer means the name was cut off, so the buffer doubles and the
    // call repeats; a failure returns 0, which leaves the path empty.
    if (n < module.size()) {
      module.resize(n);
      break;
    }
    module.resize(module.size() * 2);
  }
  if (module.empty()) return std::nullopt;
  return std::filesystem::path(module);
}

}  // namespace lark::facilities
