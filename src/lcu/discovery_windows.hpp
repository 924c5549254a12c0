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

// A process's command line by its id, or nothing when it cannot be had.
using CommandLineReader = std::function<std::optional<std::wstring>(unsigned long pid)>;

// Asks Windows for the command line with the least rights that answer it; never reads the
// process's memory.
std::optional<std::wstring> process_command_line(unsigned long pid);

// The client's processes (by name) whose command line can be read; no other process is opened.
std::vector<lcu::ProcessInfo> process_snapshot(
    const CommandLineReader& read_command_line = process_command_line);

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
