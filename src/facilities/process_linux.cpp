/*
 * Restarts on Linux by reading this process's arguments from /proc and replacing the process image
 * with execv, which keeps the same process id.
 */
#include "facilities/process.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lark::facilities {

RestartCommand current_restart_command(const std::filesystem::path& program) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  // Read whole and in binary, since the arguments are separated by NUL bytes. An unreadable file
  // gives an empty text, so restart_command falls back to the program path.
  std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return restart_command(cmdline, program.string());
}

std::string exec_restart(const RestartCommand& command) {
  std::vector<char*> argv;
  // The pointers point into the strings of command.argv, which outlive the call, and execv needs
  // the array to end in a null pointer.
  for (const auto& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(command.program.c_str(), argv.data());
  // execv returns only on failure, so errno holds its reason here.
  return std::string("cannot restart: ") + std::strerror(errno);
}

}  // namespace lark::facilities
