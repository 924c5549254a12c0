#include "platform/downloads.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace lark::platform {

// The known folder Downloads, as Windows reports it (no flags, no access token).
std::optional<std::filesystem::path> downloads_folder() {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &path);
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(result) && path != nullptr && *path != L'\0') out = std::filesystem::path(path);
  CoTaskMemFree(path);
  return out;
}

}  // namespace lark::platform
