/*
 * Writes the file with Win32 calls. An exclusive temporary is created beside the target with
 * CREATE_NEW, then written in chunks, flushed and closed. It is moved over the target with
 * MoveFileExW only if all of that succeeded, and is deleted on any failure after creation.
 */
#include <windows.h>

#include <atomic>
#include <string>

#include "host/export_file.hpp"

namespace lark::host {
namespace {

bool write_all(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    // WriteFile takes a DWORD count, so each call writes at most 1 GiB. A 3 GiB text would take
    // three calls.
    const DWORD chunk = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
    DWORD written = 0;
    // Zero bytes written is treated as failure; otherwise the loop could spin forever on the same
    // data.
    if (!::WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool write_file_atomically(const std::filesystem::path& target, std::string_view contents) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  // The counter and process id make each name distinct. Only ERROR_FILE_EXISTS moves on to the
  // next of at most 16 names; any other error returns at once.
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = target;
    temp += L".part-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter++);
    // CREATE_NEW fails if the name exists, and share mode 0 keeps other openers out while the
    // export is written.
    file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = write_all(file, contents) && ::FlushFileBuffers(file);
  // The handle is closed even when writing or flushing failed, and a failed close also fails the
  // export.
  ok = ::CloseHandle(file) && ok;
  // MoveFileEx replaces an existing export; the C runtime's rename refuses to.
  if (ok) {
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move is flushed to disk.
    ok = ::MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (!ok) ::DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace lark::host
