#pragma once
// Writes an export beside its target under a fresh name and moves it over the target only once
// every byte is on disk, so a failed write never leaves a partial or empty export behind. The
// bytes land exactly as given (no line-ending translation). False when anything fails; the
// temporary file is then removed.
#include <filesystem>
#include <string_view>

namespace lark::host {

bool write_file_atomically(const std::filesystem::path& target, std::string_view contents);

}  // namespace lark::host
