#pragma once
#include <cstdint>
#include <filesystem>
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

}  // namespace lark::facilities
