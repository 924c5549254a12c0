/*
 * Builds a restart command from a NUL-separated argument list, as read from /proc/self/cmdline,
 * and the path of the program to run.
 */
#include "facilities/process.hpp"

namespace lark::facilities {

RestartCommand restart_command(std::string_view cmdline, std::string program) {
  RestartCommand out;
  while (!cmdline.empty()) {
    const auto nul = cmdline.find('\0');
    out.argv.emplace_back(cmdline.substr(0, nul));
    // Example: "a", NUL, "b", NUL gives argv "a" and "b". The trailing NUL leaves an empty text,
    // which ends the loop without adding an empty argument.
    if (nul == std::string_view::npos) break;
    cmdline.remove_prefix(nul + 1);
  }
  out.program = std::move(program);
  // An empty list still gets an argv[0]: the program path.
  if (out.argv.empty()) out.argv.push_back(out.program);
  return out;
}

}  // namespace lark::facilities
