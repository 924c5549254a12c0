// Restarting on Linux: the command from /proc, run in place of this process.
#include "facilities/process.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lark::facilities {

RestartCommand current_restart_command() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<std::string> appimage;
  if (const char* a = std::getenv("APPIMAGE"); a && a[0] == '/') appimage = a;
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The kernel's link keeps its path; "/proc/self/exe" itself also works for exec.
  return restart_command(cmdline, appimage, ec ? std::string("/proc/self/exe") : self.string());
}

std::string exec_restart(const RestartCommand& command) {
  std::vector<char*> argv;
  for (const auto& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(command.program.c_str(), argv.data());
  return std::string("cannot restart: ") + std::strerror(errno);
}

}  // namespace lark::facilities
