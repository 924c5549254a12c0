#pragma once
// The Windows side of discovery: the client's install folders as Windows names them, and a
// snapshot of the running processes with each one's command line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/discovery.hpp"

namespace lark::platform::windows {

// The candidate folders as local paths; `program_files` is the `ProgramFiles` variable.
std::vector<std::filesystem::path> install_folders(const std::optional<std::string>& program_files);

// Every process whose command line can be read; one we may not open is skipped.
std::vector<lcu::ProcessInfo> process_snapshot();

// The command line of one process; nothing when it cannot be read.
std::optional<std::wstring> process_command_line(unsigned long pid);

class WindowsDiscoveryPlatform : public lcu::DiscoveryPlatform {
 public:
  std::vector<std::filesystem::path> install_folders() const override;
  std::vector<lcu::ProcessInfo> process_snapshot() const override;
};

}  // namespace lark::platform::windows
