#pragma once
// The Windows side of discovery: the client's install folders as Windows names them, and a
// snapshot of the running processes with each one's command line.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/discovery.hpp"

namespace lark::platform::windows {

// The candidate folders as local paths; `program_files` is the `ProgramFiles` variable.
std::vector<std::filesystem::path> install_folders(const std::optional<std::string>& program_files);

// The client's processes (by name) whose command line can be read; no other process is opened.
std::vector<lcu::ProcessInfo> process_snapshot();

// Runs `probe` on this thread with Windows' critical-error dialogs off ("No disk" for an empty
// drive), and puts the thread's earlier mode back afterwards.
void with_critical_errors_off(const std::function<void()>& probe);

class WindowsDiscoveryPlatform : public lcu::DiscoveryPlatform {
 public:
  std::vector<std::filesystem::path> install_folders() const override;
  std::optional<lcu::LcuCredentials> find_lockfile() const override;
  std::vector<lcu::ProcessInfo> process_snapshot() const override;
};

}  // namespace lark::platform::windows
