#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace lark::facilities {

// Replaces `target` with `bytes` so that a reader sees the old file or the new one, never a mix:
// a temporary file in the same folder, written and flushed to disk, given the old file's mode
// bits (`new_file_mode` when there was no file; Linux only), renamed over the target, and the
// folder flushed.
// Empty on success; otherwise why, and the target is untouched.
std::optional<std::string> replace_file_atomically(const std::filesystem::path& target,
                                                   std::span<const std::uint8_t> bytes,
                                                   unsigned new_file_mode = 0755);

// A new file written beside `target` piece by piece, for a replace by rename on the same file
// system. Removed again unless `commit` moved it into place.
class StagedFile {
 public:
  // Fails (`ok()` false, `error()` why) when no temporary file can be made in the folder.
  explicit StagedFile(std::filesystem::path target);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return temp_; }
  std::uint64_t size() const { return size_; }

  bool write(const char* data, std::size_t size);
  // Runs `check` over the file's bytes as written (mapped, not copied); its answer is returned.
  std::optional<std::string> inspect(
      const std::function<std::optional<std::string>(std::span<const std::uint8_t>)>& check) const;
  // Flushes the file, gives it the target's mode bits (`new_file_mode` when there is no target),
  // renames it over the target and flushes the folder. Empty on success, otherwise why.
  std::optional<std::string> commit(unsigned new_file_mode = 0755);
  // Flushes the file and moves it to `destination` (a new file, maybe in another folder) instead
  // of the target. Empty on success, otherwise why.
  std::optional<std::string> move_to(const std::filesystem::path& destination);

 private:
  std::filesystem::path target_, temp_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string error_;
};

}  // namespace lark::facilities
