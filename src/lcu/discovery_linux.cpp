/*
 * Maps the client's Windows-style install folders to paths inside the Wine prefix, and lists
 * processes by reading /proc. `LinuxDiscoveryPlatform` serves both through `install_folders` and
 * `process_snapshot`. The environment comes through a `GetEnv` function; `process_env` reads the
 * real one. `wine_install_folders` ties the steps together: it picks the prefix, defaults
 * `ProgramFiles`, resolves each candidate, and drops drive paths when there is no prefix.
 */
#include "lcu/discovery_linux.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace lark::lcu {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// Appends each non-empty run between separators as its own component, treating "/" and "\" alike.
// For example, "\Games\\x/" appends Games and then x, and runs of separators add nothing.
void append_parts(std::filesystem::path& path, std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && is_separator(rest[i])) ++i;
    std::size_t end = i;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    if (end > i) path /= std::string(rest.substr(i, end - i));
    i = end;
  }
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> wine_prefix(const GetEnv& env) {
  if (auto prefix = env("WINEPREFIX"); prefix && !prefix->empty()) return *prefix;
  if (auto home = env("HOME"); home && !home->empty()) {
    return std::filesystem::path(*home) / ".wine";
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> resolve_wine_path(
    std::string_view folder, const std::optional<std::filesystem::path>& prefix) {
  // Needs a letter, a colon, and then either the end or a separator. "C:foo" is therefore not a
  // drive path and falls through as a relative path.
  const bool drive = folder.size() >= 2 && is_ascii_letter(folder[0]) && folder[1] == ':' &&
                     (folder.size() == 2 || is_separator(folder[2]));
  if (drive) {
    if (!prefix) return std::nullopt;
    const char letter = static_cast<char>(folder[0] | 0x20);  // lower case
    std::filesystem::path path = *prefix;
    if (letter == 'c') {
      path /= "drive_c";
    } else {
      path /= "dosdevices";
      path /= std::string{letter, ':'};
    }
    // Dropping "C:" leaves a leading separator, which `append_parts` skips. "C:" alone gives just
    // <prefix>/drive_c.
    append_parts(path, folder.substr(2));
    return path;
  }
  std::filesystem::path path;
  // A leading separator keeps the path rooted, so a POSIX candidate stays absolute. A folder
  // without one stays relative.
  if (!folder.empty() && is_separator(folder[0])) path = "/";
  append_parts(path, folder);
  return path;
}

std::vector<std::filesystem::path> wine_install_folders(const GetEnv& env) {
  const auto prefix = wine_prefix(env);
  // Without the variable the default is used, so the candidate under Program Files is always tried
  // here.
  const std::string program_files = env("ProgramFiles").value_or("C:\\Program Files");
  std::vector<std::filesystem::path> folders;
  for (const std::string& folder : candidate_install_folders(program_files)) {
    if (auto path = resolve_wine_path(folder, prefix)) folders.push_back(std::move(*path));
  }
  return folders;
}

std::string process_name_from_argv0(std::string_view argv0) {
  const std::size_t cut = argv0.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? argv0 : argv0.substr(cut + 1));
}

std::vector<ProcessInfo> read_proc_processes(const std::filesystem::path& proc_root) {
  std::vector<ProcessInfo> processes;
  std::error_code ec;
  std::filesystem::directory_iterator it(proc_root, ec), end;
  // `increment(ec)` ends the loop on an error instead of throwing, and the processes gathered so
  // far are kept.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    // Only all-digit names are process directories. Entries such as "self" or "cpuinfo" are passed
    // over.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(it->path() / "cmdline", std::ios::binary);
    if (!in) continue;
    const std::string cmdline((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (cmdline.empty()) continue;
    ProcessInfo p;
    std::size_t start = 0;
    // Splits at each NUL. A trailing NUL adds no empty argument: "a\0b\0" gives "a" and "b",
    // because `start` then reaches the size.
    while (start < cmdline.size()) {
      std::size_t nul = cmdline.find('\0', start);
      if (nul == std::string::npos) nul = cmdline.size();
      p.args.emplace_back(cmdline, start, nul - start);
      start = nul + 1;
    }
    // `args` has at least one entry here, since an empty cmdline was skipped above.
    p.name = process_name_from_argv0(p.args.front());
    processes.push_back(std::move(p));
  }
  return processes;
}

// A new platform for each call, reading the real environment and /proc.
std::shared_ptr<const DiscoveryPlatform> system_discovery_platform() {
  return std::make_shared<LinuxDiscoveryPlatform>();
}

}  // namespace lark::lcu
