#pragma once
// The Windows side of discovery: the client's install folders as Windows names them, and a
// snapshot of the running processes with each one's command line.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lcu/discovery.hpp"

namespace lark::platform::windows {

// The candidate folders as local paths; `program_files` is the `ProgramFiles` variable.
std::vector<std::filesystem::path> install_folders(const std::optional<std::string>& program_files);

// The client's processes (by name) whose command line can be read; no other process is opened.
std::vector<lcu::ProcessInfo> process_snapshot();

// Runs `probe` on this thread with Windows' critical-error dialogs off ("No disk" for an empty
// drive), and puts the thread's earlier mode back afterwards.
template <class Probe>
auto with_critical_errors_off(Probe&& probe) {
  struct Restore {
    DWORD earlier = 0;
    Restore() { SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &earlier); }
    ~Restore() { SetThreadErrorMode(earlier, nullptr); }
  } restore;
  return std::forward<Probe>(probe)();
}

// The command line of one process; nothing when it cannot be read.
std::optional<std::wstring> process_command_line(unsigned long pid);

class WindowsDiscoveryPlatform : public lcu::DiscoveryPlatform {
 public:
  std::vector<std::filesystem::path> install_folders() const override;
  std::optional<lcu::LcuCredentials> find_lockfile() const override;
  std::vector<lcu::ProcessInfo> process_snapshot() const override;
};

}  // namespace lark::platform::windows
