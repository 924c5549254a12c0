// The Linux side of discovery: the client's Windows folders inside the Wine prefix, and /proc.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fakes/temp_folder.hpp"
#include "lcu/discovery.hpp"
#include "lcu/discovery_linux.hpp"

namespace lark::lcu {
namespace {

// GetEnv is backed by a map, so each step can change the variables the function sees.
TEST(ClientDiscovery, CandidateFoldersInsideTheWinePrefix) {
  std::map<std::string, std::string> vars{{"HOME", "/home/p"}};
  const GetEnv env = [&](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
  using P = std::filesystem::path;
  // The prefix defaults to .wine under HOME. Drive C maps to drive_c, drive D to dosdevices/d:,
  // and ProgramFiles, when unset, becomes Program Files under drive_c.
  EXPECT_EQ(wine_install_folders(env),
            (std::vector<P>{"/home/p/.wine/drive_c/Riot Games/League of Legends",
                            "/home/p/.wine/dosdevices/d:/Riot Games/League of Legends",
                            "/Applications/League of Legends.app/Contents/LoL",
                            "/home/p/.wine/drive_c/Program Files/Riot Games/League of Legends"}));
  // WINEPREFIX replaces the default prefix. A ProgramFiles value on another drive is mapped to the
  // lower-case dosdevices entry for that drive, with its backslashes turned into slashes.
  vars["WINEPREFIX"] = "/games/lol";
  vars["ProgramFiles"] = "E:\\Apps";
  EXPECT_EQ(wine_install_folders(env),
            (std::vector<P>{"/games/lol/drive_c/Riot Games/League of Legends",
                            "/games/lol/dosdevices/d:/Riot Games/League of Legends",
                            "/Applications/League of Legends.app/Contents/LoL",
                            "/games/lol/dosdevices/e:/Apps/Riot Games/League of Legends"}));
  vars.clear();  // no prefix: only the folder that needs none
  EXPECT_EQ(wine_install_folders(env),
            (std::vector<P>{"/Applications/League of Legends.app/Contents/LoL"}));
}

// A fake /proc tree in a temp folder, with one folder per process and a cmdline file in each.
TEST(ClientDiscovery, ProcessListFromProc) {
  const std::filesystem::path proc = fakes::make_temp_folder("lark-proc-");
  const auto add = [&](const std::string& pid, const std::string& cmdline) {
    std::filesystem::create_directories(proc / pid);
    std::ofstream(proc / pid / "cmdline", std::ios::binary) << cmdline;
  };
  using namespace std::string_literals;
  // Arguments are separated by NUL. An empty argument between two NULs is kept, but the final NUL
  // does not add one. The name is the last path component of the first argument, split here on
  // backslashes.
  add("17", "C:\\Riot Games\\League of Legends\\LeagueClientUx.exe\0--app-port=5\0\0x y\0"s);
  add("18", "");  // kernel thread
  // The folder name is not numeric, so it is not read as a process.
  add("self", "/bin/sh\0"s);
  add("19", "/usr/bin/wine/LeagueClientUx\xFF\0"s);
  std::filesystem::create_directories(proc / "20");  // ended meanwhile: no cmdline

  auto processes = read_proc_processes(proc);
  // The order in which directory entries are read is unspecified, so the result is sorted before
  // it is checked.
  std::sort(processes.begin(), processes.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(processes.size(), 2u);
  EXPECT_EQ(processes[0].name, "LeagueClientUx.exe");
  EXPECT_EQ(processes[0].args,
            (std::vector<std::string>{"C:\\Riot Games\\League of Legends\\LeagueClientUx.exe",
                                      "--app-port=5", "", "x y"}));
  // A name with an invalid UTF-8 byte is kept as raw bytes and is then simply not a client name.
  EXPECT_EQ(processes[1].name, "LeagueClientUx\xFF");
  EXPECT_FALSE(is_client_process_name(processes[1].name));
}

}  // namespace
}  // namespace lark::lcu
