// The Linux side of discovery: the client runs under Wine, so its Windows install folders are
// looked up inside the Wine prefix, and the process list comes from /proc.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/discovery.hpp"

namespace lark::lcu {

// Reads one environment variable; nothing when it is unset.
using GetEnv = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_env(const char* name);

// $WINEPREFIX when set and not empty, else ~/.wine; nothing without a home folder.
std::optional<std::filesystem::path> wine_prefix(const GetEnv& env);

// A folder as the client names it, as a local path: "C:\x" is <prefix>/drive_c/x, any other drive
// letter <prefix>/dosdevices/<letter>:/x; a POSIX path stays as written; "\" becomes "/".
// Nothing for a drive path when there is no prefix.
std::optional<std::filesystem::path> resolve_wine_path(
    std::string_view folder, const std::optional<std::filesystem::path>& prefix);

// The candidate folders resolved for this machine. `ProgramFiles` is the variable's value when set,
// else the prefix's "C:\Program Files" (Wine's own value of it).
std::vector<std::filesystem::path> wine_install_folders(const GetEnv& env);

// The executable name of a command line's first argument: its last part after "/" or "\".
std::string process_name_from_argv0(std::string_view argv0);

// Every process under `proc_root` whose command line can be read (kernel threads and processes
// that ended meanwhile are skipped), in directory order.
std::vector<ProcessInfo> read_proc_processes(const std::filesystem::path& proc_root = "/proc");

class LinuxDiscoveryPlatform : public DiscoveryPlatform {
 public:
  explicit LinuxDiscoveryPlatform(GetEnv env = process_env,
                                  std::filesystem::path proc_root = "/proc")
      : env_(std::move(env)), proc_root_(std::move(proc_root)) {}

  std::vector<std::filesystem::path> install_folders() const override {
    return wine_install_folders(env_);
  }
  std::vector<ProcessInfo> process_snapshot() const override {
    return read_proc_processes(proc_root_);
  }

 private:
  GetEnv env_;
  std::filesystem::path proc_root_;
};

}  // namespace lark::lcu
