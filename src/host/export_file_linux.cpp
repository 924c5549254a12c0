/*
 * Writes the file with POSIX calls. An exclusive temporary named after the target is created, then
 * written in full, fsynced and closed, and only then renamed over the target. On any failure after
 * creation the temporary is unlinked.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "host/export_file.hpp"

namespace lark::host {
namespace {

// write() may take fewer bytes than asked, so the loop advances by what was written. An EINTR
// retries the same bytes.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool write_file_atomically(const std::filesystem::path& target, std::string_view contents) {
  // A process-wide atomic counter gives concurrent calls distinct names, and the pid separates
  // processes. For example "x.json" becomes "x.json.part-1234-0".
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = target;
    temp += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name collision tries the next name, up to 16 times; any other open error ends the
    // call without a temporary to remove.
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = write_all(fd, contents) && ::fsync(fd) == 0;
  // The close is always done and checked on its own, so a deferred write error reported by close()
  // still fails the export.
  ok = (::close(fd) == 0) && ok;
  // rename() replaces an existing target in one step when both names are in the same directory,
  // which holds because the temporary sits beside it.
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace lark::host
