#include "facilities/process.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lark::facilities {

RestartCommand restart_command(std::string_view cmdline, std::optional<std::string> appimage,
                               std::string self_exe) {
  RestartCommand out;
  while (!cmdline.empty()) {
    const auto nul = cmdline.find('\0');
    out.argv.emplace_back(cmdline.substr(0, nul));
    if (nul == std::string_view::npos) break;
    cmdline.remove_prefix(nul + 1);
  }
  out.program = appimage && !appimage->empty() ? std::move(*appimage) : std::move(self_exe);
  if (out.argv.empty()) out.argv.push_back(out.program);
  return out;
}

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
