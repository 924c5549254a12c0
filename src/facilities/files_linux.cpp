#include "facilities/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace lark::facilities {

std::optional<std::string> replace_file_atomically(const std::filesystem::path& target,
                                                   std::span<const std::uint8_t> bytes,
                                                   unsigned new_file_mode) {
  auto os_error = [](std::string what) { return what + ": " + std::strerror(errno); };
  mode_t mode = mode_t(new_file_mode);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  const auto folder =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return os_error("cannot create a temporary file beside " + target.string());
  auto fail = [&](std::string why) {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::optional<std::string>(std::move(why));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error("cannot write the new file"));
    }
    done += std::size_t(n);
  }
  if (::fchmod(fd, mode) != 0) return fail(os_error("cannot set the new file's mode"));
  if (::fsync(fd) != 0) return fail(os_error("cannot flush the new file"));
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return os_error("cannot close the new file");
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const auto why = os_error("cannot move the new file into place");
    ::unlink(temp.c_str());
    return why;
  }
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

}  // namespace lark::facilities
