#pragma once
// Restarting the program: the same executable (the AppImage when running from one) with the
// arguments it was started with.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lark::facilities {

// `cmdline`: the NUL-separated bytes of /proc/self/cmdline; `appimage`: $APPIMAGE when set;
// `self_exe`: the target of /proc/self/exe. argv[0] is kept as it was; the program run is the
// AppImage when there is one (its mounted copy disappears with this process), else `self_exe`.
struct RestartCommand {
  std::string program;
  std::vector<std::string> argv;
};
RestartCommand restart_command(std::string_view cmdline, std::optional<std::string> appimage,
                               std::string self_exe);

// The command for this process (Linux: from /proc; Windows: its module and command line).
RestartCommand current_restart_command();

// Replaces this process with the command (Windows: starts it, then ends this process with 0);
// returns only on failure, with why.
std::string exec_restart(const RestartCommand& command);

}  // namespace lark::facilities
