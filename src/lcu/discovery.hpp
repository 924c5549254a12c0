// Finding a running League client: its lockfile in the install folders, or the command line of
// the client process. Every failure means "nothing from this candidate"; nothing is logged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lark::lcu {

struct LcuCredentials {
  std::string password;    // never empty; the user name is always "riot"
  std::uint16_t port = 0;  // 1..65535
  bool operator==(const LcuCredentials&) const = default;
};

// A decimal port: one leading "+" allowed, leading zeros allowed, 1..65535.
std::optional<std::uint16_t> parse_port(std::string_view text);

// "name:pid:port:password:https", with white space around the whole text allowed.
std::optional<LcuCredentials> parse_lockfile(std::string_view text);

// The client's options "--app-port=" and "--remoting-auth-token=" (last one wins; an empty token
// is skipped). Arguments are the platform's bytes, read as lossy UTF-8.
std::optional<LcuCredentials> parse_client_args(const std::vector<std::string>& args);

// Joins with "\" unless `left` is empty or already ends with "\" or "/".
std::string join_windows_path(std::string_view left, std::string_view right);

// The client's install folders as the client names them, in the order they are tried; the last
// one only when `program_files` (the `ProgramFiles` variable) is set.
std::vector<std::string> candidate_install_folders(const std::optional<std::string>& program_files);

// Reads `<folder>/lockfile`; a missing or unreadable file, one that is not UTF-8 or one that is
// implausibly large gives nothing.
std::optional<LcuCredentials> read_lockfile(const std::filesystem::path& folder);

// The first folder whose lockfile yields credentials.
std::optional<LcuCredentials> find_lockfile(const std::vector<std::filesystem::path>& folders);

// One running process: its executable name and its arguments (argv[0] first), as platform bytes.
struct ProcessInfo {
  std::string name;
  std::vector<std::string> args;
};

// "LeagueClientUx.exe" or "LeagueClientUx", ignoring the case of ASCII letters only.
bool is_client_process_name(std::string_view name);

// The first client process whose arguments yield credentials.
std::optional<LcuCredentials> find_client_process(const std::vector<ProcessInfo>& processes);

// The platform side of discovery, injectable for tests.
class DiscoveryPlatform {
 public:
  virtual ~DiscoveryPlatform() = default;
  // The candidate install folders as local paths, in order; built anew on each call.
  virtual std::vector<std::filesystem::path> install_folders() const = 0;
  // A fresh snapshot of the running processes.
  virtual std::vector<ProcessInfo> process_snapshot() const = 0;
  // The lockfiles of `install_folders()`, read in order; a platform may guard the reads.
  virtual std::optional<LcuCredentials> find_lockfile() const;
};

// This machine's platform (Linux: folders inside the Wine prefix, processes from /proc).
std::shared_ptr<const DiscoveryPlatform> system_discovery_platform();

std::optional<LcuCredentials> find_lockfile(const DiscoveryPlatform& platform);
std::optional<LcuCredentials> find_client_process(const DiscoveryPlatform& platform);

// The same on this machine.
std::optional<LcuCredentials> find_lockfile();
std::optional<LcuCredentials> find_client_process();

}  // namespace lark::lcu
