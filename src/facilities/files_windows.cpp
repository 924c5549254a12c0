/*
 * Writes a file's new contents to a hidden temporary file in the same folder and then moves it
 * over the target, so readers see either the old contents or the complete new ones.
 * replace_file_atomically does this in one call from a byte span. StagedFile splits the same work
 * into steps. The constructor creates the temporary file and write appends to it. inspect maps
 * what has been written so a caller's check can read it. commit or move_to then flushes, closes
 * and renames the file. After commit or move_to the descriptor is -1, so the destructor leaves the
 * moved file alone; a StagedFile dropped without either call deletes its temporary file.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "facilities/files.hpp"
#include "json/path_text.hpp"

namespace lark::facilities {
namespace {

// Reads the thread's last Win32 error, so it must run before any other call that could overwrite
// that code; the result has the form "what: <system message>".
std::string os_error(std::string what) {
  return what + ": " + std::system_category().message(static_cast<int>(::GetLastError()));
}

}  // namespace

// Windows has no mode bits to carry over: `new_file_mode` has no meaning here.
std::optional<std::string> replace_file_atomically(const std::filesystem::path& target,
                                                   std::span<const std::uint8_t> bytes,
                                                   unsigned /*new_file_mode*/) {
  // A bare file name has an empty parent, so the temporary file goes in the current folder, where
  // such a relative target also resolves.
  const auto folder =
      target.parent_path().empty() ? std::filesystem::path(L".") : target.parent_path();
  std::filesystem::path temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Up to 16 names are tried, and only a name collision (ERROR_FILE_EXISTS) leads to another
  // attempt; any other failure ends the loop at once.
  for (unsigned attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    // The name is the target's name with a leading dot, the process id and the tick count plus the
    // attempt number: "a.json" in process 4200 at tick 90000 gives ".a.json.4200-90000", then
    // ".a.json.4200-90001". Staying in the target's folder keeps the final move on one volume.
    temp = folder / (L"." + target.filename().wstring() + L"." +
                     std::to_wstring(::GetCurrentProcessId()) + L"-" +
                     std::to_wstring(::GetTickCount64() + attempt));
    // CREATE_NEW fails on an existing name instead of reusing someone else's file, and share mode
    // 0 keeps other openers out while the file is written.
    file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    return os_error("cannot create a temporary file beside " + json::path_to_utf8(target));
  }
  // Every failure after creation goes through here: close the handle, delete the partial file and
  // return the message. The caller builds the message with os_error before this runs, so the
  // reported error code is still the failing call's.
  auto fail = [&](std::string why) {
    ::CloseHandle(file);
    ::DeleteFileW(temp.c_str());
    return std::optional<std::string>(std::move(why));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    // WriteFile takes a DWORD length, so each call writes at most 0x40000000 bytes (1 GiB); a 3
    // GiB span takes at least three calls.
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    // A call that reports success but writes nothing would loop forever, so it counts as a
    // failure.
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return fail(os_error("cannot write the new file"));
    }
    done += written;
  }
  // Flushing before the rename puts the new bytes on disk before the target's name points at them.
  if (!::FlushFileBuffers(file)) return fail(os_error("cannot flush the new file"));
  // The handle is closed here rather than through fail, so that a handle whose close has failed is
  // not closed a second time.
  if (!::CloseHandle(file)) {
    const auto why = os_error("cannot close the new file");
    ::DeleteFileW(temp.c_str());
    return why;
  }
  // The C runtime's rename refuses an existing target; MoveFileEx replaces it in one step.
  if (!::MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The message is built before DeleteFileW, so the code reported is MoveFileExW's.
    const auto why = os_error("cannot move the new file into place");
    ::DeleteFileW(temp.c_str());
    return why;
  }
  return std::nullopt;
}

// The staged file is a C runtime descriptor over a file opened without sharing restrictions, so the
// header stays the same on both systems; the rename is MoveFileEx, which replaces an existing file.
StagedFile::StagedFile(std::filesystem::path target) : target_(std::move(target)) {
  const auto folder =
      target_.parent_path().empty() ? std::filesystem::path(L".") : target_.parent_path();
  // Tries at most 16 names while no descriptor is open, and retries only on EEXIST, as in
  // replace_file_atomically.
  for (unsigned attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temp_ = folder / (L"." + target_.filename().wstring() + L"." +
                      std::to_wstring(::GetCurrentProcessId()) + L"-" +
                      std::to_wstring(::GetTickCount64() + attempt));
    // _O_CREAT with _O_EXCL refuses an existing name. _O_RDWR lets inspect map the file for
    // reading, _O_BINARY stops newline translation, and _O_NOINHERIT keeps child processes from
    // inheriting the descriptor.
    fd_ = ::_wopen(temp_.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = "cannot create a temporary file beside " + json::path_to_utf8(target_) + ": " +
             std::strerror(errno);
    // Clearing temp_ leaves no path naming a file this object did not create; error_ keeps the
    // reason, which inspect, commit and move_to later return.
    temp_.clear();
  }
}

// Only a stage that is still open is discarded. commit and move_to set fd_ to -1 first, so a moved
// file is never deleted here.
StagedFile::~StagedFile() {
  if (fd_ >= 0) {
    ::_close(fd_);
    ::DeleteFileW(temp_.c_str());
  }
}

// Returns false at once when no file is open. Otherwise it writes in pieces of at most 0x40000000
// bytes, because _write takes an unsigned count. size_ grows only after the whole buffer has been
// written.
bool StagedFile::write(const char* data, std::size_t size) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t left = size - done;
    const unsigned chunk = left > 0x40000000 ? 0x40000000u : static_cast<unsigned>(left);
    const int n = ::_write(fd_, data + done, chunk);
    if (n <= 0) {
      error_ = "cannot write " + json::path_to_utf8(temp_) + ": " + std::strerror(errno);
      return false;
    }
    done += std::size_t(n);
  }
  size_ += size;
  return true;
}

// Maps the temporary file read-only and passes its first size_ bytes to check, returning check's
// result or the mapping error. An empty file skips the mapping and passes an empty span, because a
// zero-length mapping of an empty file cannot be created.
std::optional<std::string> StagedFile::inspect(
    const std::function<std::optional<std::string>(std::span<const std::uint8_t>)>& check) const {
  if (fd_ < 0) return error_;
  if (size_ == 0) return check({});
  // _get_osfhandle returns the Win32 handle under the descriptor; it is not a new handle, and
  // closing the descriptor later releases it.
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return os_error("cannot read " + json::path_to_utf8(temp_));
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    const auto why = os_error("cannot read " + json::path_to_utf8(temp_));
    ::CloseHandle(mapping);
    return why;
  }
  // The view stays mapped only until check returns, so check must not keep the span.
  auto why = check({static_cast<const std::uint8_t*>(view), std::size_t(size_)});
  ::UnmapViewOfFile(view);
  ::CloseHandle(mapping);
  return why;
}

namespace {

// Flushes and closes the staged descriptor, then moves the file; on failure it is removed.
std::optional<std::string> finish_staged(int fd, const std::filesystem::path& temp,
                                         const std::filesystem::path& destination, DWORD flags) {
  // Closes the descriptor on every path and deletes the temporary file on every failure. The
  // callers have already set fd_ to -1, so the destructor does not touch either one again.
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (!::FlushFileBuffers(file)) {
    const auto why = os_error("cannot flush the new file");
    ::_close(fd);
    ::DeleteFileW(temp.c_str());
    return why;
  }
  if (::_close(fd) != 0) {
    ::DeleteFileW(temp.c_str());
    // _close reports through errno rather than GetLastError, so no system message is appended.
    return std::string("cannot close the new file");
  }
  // With MOVEFILE_WRITE_THROUGH the call returns only once the move, or for a copy the whole copy,
  // is on disk.
  if (!::MoveFileExW(temp.c_str(), destination.c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
    const auto why = os_error("cannot move the new file into place");
    ::DeleteFileW(temp.c_str());
    return why;
  }
  return std::nullopt;
}

}  // namespace

// fd_ is cleared before finishing, so after this call, whether it succeeds or fails, the object
// never closes or deletes anything.
std::optional<std::string> StagedFile::commit(unsigned /*new_file_mode*/) {
  if (fd_ < 0) return error_;
  const int fd = fd_;
  fd_ = -1;
  return finish_staged(fd, temp_, target_, MOVEFILE_REPLACE_EXISTING);
}

// Without MOVEFILE_REPLACE_EXISTING, an existing destination makes the move fail, and the staged
// file is then deleted.
std::optional<std::string> StagedFile::move_to(const std::filesystem::path& destination) {
  if (fd_ < 0) return error_;
  const int fd = fd_;
  fd_ = -1;
  // The destination may be on another volume (the temporary folder): then it is copied.
  return finish_staged(fd, temp_, destination, MOVEFILE_COPY_ALLOWED);
}

}  // namespace lark::facilities
