#pragma once
// Restarting the program: the installed program file, resolved once at start, run again with the
// arguments this process was started with.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lark::facilities {

// `cmdline`: the NUL-separated arguments of this process; `program`: the resolved program path
// (the same file the autostart entry names). argv[0] is kept as it was.
struct RestartCommand {
  std::string program;
  std::vector<std::string> argv;
};
RestartCommand restart_command(std::string_view cmdline, std::string program);

// The command for this process: its arguments (Linux: from /proc; Windows: its command line),
// run as `program`.
RestartCommand current_restart_command(const std::filesystem::path& program);

// Replaces this process with the command (Windows: starts it, then ends this process with 0);
// returns only on failure, with why.
std::string exec_restart(const RestartCommand& command);

}  // namespace lark::facilities
