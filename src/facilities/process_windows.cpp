/*
 * Restarts on Windows by starting the program again as a new process with this process's
 * arguments, then ending this process with exit code 0. The program path and the arguments are
 * turned into wide text and joined into one command line for CreateProcessW.
 */
#include "facilities/process_windows.hpp"

#include <windows.h>

#include "windows_text/wide_text.hpp"

namespace lark::platform::windows {

std::optional<std::string> start_process(const facilities::RestartCommand& command) {
  const std::wstring program = to_wide(command.program);
  // The new process sees its own path first, then the arguments this one was given.
  std::vector<std::wstring> args{program};
  for (std::size_t i = 1; i < command.argv.size(); ++i) args.push_back(to_wide(command.argv[i]));
  std::wstring line = join_command_line(args);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into its command line buffer, so it gets the string's own mutable
  // data.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return "cannot restart: " + system_error_text(GetLastError());
  }
  // The new process is never waited on, so both of its handles are closed at once; closing them
  // does not stop it.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return std::nullopt;
}

}  // namespace lark::platform::windows

namespace lark::facilities {

RestartCommand current_restart_command(const std::filesystem::path& program) {
  RestartCommand out;
  out.program = platform::windows::to_utf8(program.wstring());
  // The arguments come from this process's command line text, split into arguments; an empty
  // result falls back to the program path, as on Linux.
  out.argv = platform::windows::split_command_line(GetCommandLineW());
  if (out.argv.empty()) out.argv.push_back(out.program);
  return out;
}

std::string exec_restart(const RestartCommand& command) {
  if (auto why = platform::windows::start_process(command)) return *why;
  // Reached only once the new process has started. This process ends here and the function never
  // returns.
  ExitProcess(0);
}

}  // namespace lark::facilities
