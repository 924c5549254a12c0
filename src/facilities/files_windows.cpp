#include <windows.h>

#include <string>
#include <system_error>

#include "facilities/files.hpp"
#include "json/path_text.hpp"

namespace lark::facilities {
namespace {

std::string os_error(std::string what) {
  return what + ": " + std::system_category().message(static_cast<int>(::GetLastError()));
}

}  // namespace

// Windows has no mode bits to carry over: `new_file_mode` has no meaning here.
std::optional<std::string> replace_file_atomically(const std::filesystem::path& target,
                                                   std::span<const std::uint8_t> bytes,
                                                   unsigned /*new_file_mode*/) {
  const auto folder =
      target.parent_path().empty() ? std::filesystem::path(L".") : target.parent_path();
  std::filesystem::path temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder / (L"." + target.filename().wstring() + L"." +
                     std::to_wstring(::GetCurrentProcessId()) + L"-" +
                     std::to_wstring(::GetTickCount64() + attempt));
    file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    return os_error("cannot create a temporary file beside " + json::path_to_utf8(target));
  }
  auto fail = [&](std::string why) {
    ::CloseHandle(file);
    ::DeleteFileW(temp.c_str());
    return std::optional<std::string>(std::move(why));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return fail(os_error("cannot write the new file"));
    }
    done += written;
  }
  if (!::FlushFileBuffers(file)) return fail(os_error("cannot flush the new file"));
  if (!::CloseHandle(file)) {
    const auto why = os_error("cannot close the new file");
    ::DeleteFileW(temp.c_str());
    return why;
  }
  // The C runtime's rename refuses an existing target; MoveFileEx replaces it in one step.
  if (!::MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const auto why = os_error("cannot move the new file into place");
    ::DeleteFileW(temp.c_str());
    return why;
  }
  return std::nullopt;
}

}  // namespace lark::facilities
