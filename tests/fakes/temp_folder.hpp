#pragma once
// Test helpers that behave alike on every system: fresh temporary folders and environment
// variables.
#include <filesystem>
#include <optional>
#include <string>

namespace lark::fakes {

// A new, empty folder under the system's temporary folder, named `<prefix><random>`.
std::filesystem::path make_temp_folder(const std::string& prefix);

// A file's bytes exactly as stored (empty when it cannot be read).
std::string read_file_bytes(const std::filesystem::path& path);

// Sets (or, with nothing, removes) one environment variable of this process.
void set_env(const char* name, const std::optional<std::string>& value);

// An environment variable's value; nothing when unset.
std::optional<std::string> get_env(const char* name);

}  // namespace lark::fakes
