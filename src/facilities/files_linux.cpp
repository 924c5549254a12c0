/*
 * Replaces files on Linux by temporary file and rename, once as a one-shot function and once as
 * StagedFile for content written piece by piece. Both create the temporary beside the target with
 * mkstemp, so the rename stays on one file system. Both copy an existing target's permission bits,
 * fsync the file before renaming and fsync the folder after. StagedFile's fd_ marks its state:
 * valid while writing, -1 once commit or move_to hands the file off or construction fails. The
 * destructor closes and unlinks only while fd_ is valid.
 */
#include "facilities/files.hpp"

#include <fcntl.h>
#include <sys/mman.h>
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
  // An existing target's permission bits, setuid, setgid and sticky included, carry over;
  // new_file_mode applies only when stat fails, for example because there is no target yet.
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  const auto folder =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  // A hidden name beside the target, e.g. "/opt/app/run" gives "/opt/app/.run.XXXXXX"; mkstemp
  // fills in the six X's in place and opens the file exclusively.
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return os_error("cannot create a temporary file beside " + target.string());
  auto fail = [&](std::string why) {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::optional<std::string>(std::move(why));
  };
  std::size_t done = 0;
  // write may store fewer bytes than asked, so the loop continues until all are written and
  // retries on EINTR.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error("cannot write the new file"));
    }
    done += std::size_t(n);
  }
  // mkstemp creates the file with mode 0600, so the mode has to be set explicitly.
  if (::fchmod(fd, mode) != 0) return fail(os_error("cannot set the new file's mode"));
  if (::fsync(fd) != 0) return fail(os_error("cannot flush the new file"));
  // close can report a delayed write error, so it is checked before the rename makes the file
  // visible.
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return os_error("cannot close the new file");
  }
  // rename swaps the target atomically within one file system. On failure the temporary is removed
  // and the target is left as it was.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const auto why = os_error("cannot move the new file into place");
    ::unlink(temp.c_str());
    return why;
  }
  // Flushing the folder makes the rename itself durable; a failure here is ignored because the
  // replacement has already happened.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

namespace {
std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

void flush_folder(const std::filesystem::path& folder) {
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
}  // namespace

StagedFile::StagedFile(std::filesystem::path target) : target_(std::move(target)) {
  const auto folder =
      target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();
  std::string temp = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  // O_CLOEXEC keeps the descriptor out of child processes started while the file is being staged.
  fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = os_error("cannot create a temporary file beside " + target_.string());
    return;
  }
  // temp_ stays empty when creation fails, and ok() looks at fd_ alone.
  temp_ = temp;
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

bool StagedFile::write(const char* data, std::size_t size) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = os_error("cannot write " + temp_.string());
      return false;
    }
    done += std::size_t(n);
  }
  // size_ counts only writes that completed; after a failed write, the file may hold an uncounted
  // partial chunk.
  size_ += size;
  return true;
}

std::optional<std::string> StagedFile::inspect(
    const std::function<std::optional<std::string>(std::span<const std::uint8_t>)>& check) const {
  if (fd_ < 0) return error_;
  // A zero-length mmap fails, so an empty file is checked as an empty span.
  if (size_ == 0) return check({});
  void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (mapped == MAP_FAILED) return os_error("cannot read " + temp_.string());
  // The mapping is removed right after check returns, so check must not keep the span.
  auto why = check({static_cast<const std::uint8_t*>(mapped), std::size_t(size_)});
  ::munmap(mapped, size_);
  return why;
}

std::optional<std::string> StagedFile::commit(unsigned new_file_mode) {
  if (fd_ < 0) return error_;
  mode_t mode = mode_t(new_file_mode);
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) mode = st.st_mode & 07777;
  // If chmod or fsync fails, fd_ is still valid and the destructor removes the temporary.
  if (::fchmod(fd_, mode) != 0) return os_error("cannot set the new file's mode");
  if (::fsync(fd_) != 0) return os_error("cannot flush the new file");
  const int fd = fd_;
  // From here the file is handed off: fd_ of -1 makes later calls fail and the destructor leave
  // the path alone, so each failure below unlinks the temporary itself.
  fd_ = -1;
  if (::close(fd) != 0) {
    const auto why = os_error("cannot close the new file");
    ::unlink(temp_.c_str());
    return why;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const auto why = os_error("cannot move the new file into place");
    ::unlink(temp_.c_str());
    return why;
  }
  flush_folder(target_.parent_path().empty() ? std::filesystem::path(".")
                                             : target_.parent_path());
  return std::nullopt;
}

std::optional<std::string> StagedFile::move_to(const std::filesystem::path& destination) {
  if (fd_ < 0) return error_;
  if (::fsync(fd_) != 0) return os_error("cannot flush the new file");
  const int fd = fd_;
  fd_ = -1;
  const bool closed = ::close(fd) == 0;
  // When close fails the rename is skipped, so errno still comes from close when the message is
  // built. Unlike commit, no mode is set and no folder is flushed.
  if (!closed || ::rename(temp_.c_str(), destination.c_str()) != 0) {
    const auto why = os_error(closed ? "cannot move the new file" : "cannot close the new file");
    ::unlink(temp_.c_str());
    return why;
  }
  return std::nullopt;
}

}  // namespace lark::facilities
