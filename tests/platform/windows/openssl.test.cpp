// OpenSSL inside the Windows program reads no configuration and loads no code from a folder: the
// folders it names are the system's, never the build machine's, and a configuration file with
// provider, module and engine lines plus a DLL planted in every folder it (or an earlier build)
// names stay untouched through the program's TLS start-up.
#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fakes/fake_league_client.hpp"
#include "fakes/test_certificates.hpp"
#include "windows_text/wide_text.hpp"

#include <windows.h>

namespace fs = std::filesystem;
using lark::platform::windows::join_command_line;

namespace {

fs::path test_folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

std::string lower_slashed(std::string text) {
  for (char& c : text) {
    c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

struct NamedFolder {
  const char* what;
  std::string folder;
};

// "OPENSSLDIR: \"C:/x\"" holds the folder between the quotes.
std::string quoted(const char* text) {
  std::string s = text ? text : "";
  const auto open = s.find('"'), close = s.rfind('"');
  return open == std::string::npos || close <= open ? s : s.substr(open + 1, close - open - 1);
}

std::vector<NamedFolder> library_folders() {
  return {
      {"OPENSSLDIR", quoted(OpenSSL_version(OPENSSL_DIR))},
      {"ENGINESDIR", quoted(OpenSSL_version(OPENSSL_ENGINES_DIR))},
      {"MODULESDIR", quoted(OpenSSL_version(OPENSSL_MODULES_DIR))},
      {"config folder", OPENSSL_info(OPENSSL_INFO_CONFIG_DIR)},
      {"engines folder", OPENSSL_info(OPENSSL_INFO_ENGINES_DIR)},
      {"modules folder", OPENSSL_info(OPENSSL_INFO_MODULES_DIR)},
  };
}

TEST(OpensslFolders, AreTheSystemsNeverTheBuildMachines) {
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::string system_folder =
      lower_slashed(lark::platform::windows::to_utf8(system)) + "/";
  const std::string build_home = lower_slashed(LARK_BUILD_HOME);
  for (const auto& [what, raw] : library_folders()) {
    const std::string folder = lower_slashed(raw);
    SCOPED_TRACE(std::string(what) + ": " + raw);
    EXPECT_FALSE(folder.empty());
    for (const char* part : {"/root", "/home/", ".cache", "/usr/", "/tmp/"}) {
      EXPECT_EQ(folder.find(part), std::string::npos) << part;
    }
    if (build_home.size() > 1) EXPECT_EQ(folder.find(build_home), std::string::npos);
    // A whole path under the system folder: never one relative to the current drive.
    EXPECT_EQ(folder.rfind(system_folder, 0), 0u) << system_folder;
  }
}

// Plants, in one folder, a marker DLL under the names a configuration or a module name would
// reach, and an openssl.cnf that asks for them as providers and as an engine.
struct Plant {
  fs::path folder;
  std::vector<fs::path> markers;
};

Plant plant(const fs::path& folder) {
  Plant out{folder, {}};
  fs::create_directories(folder);
  const fs::path marker = test_folder() / "lark-marker.dll";
  for (const char* name : {"lark-marker.dll", "marker.dll", "legacy.dll", "lark.dll"}) {
    fs::copy_file(marker, folder / name, fs::copy_options::overwrite_existing);
    out.markers.push_back(folder / name);
  }
  const std::string absolute = (folder / "lark-marker.dll").generic_string();
  std::ofstream cnf(folder / "openssl.cnf", std::ios::binary);
  cnf << "openssl_conf = lark_init\n"
         "[lark_init]\nproviders = lark_providers\nengines = lark_engines\n"
         "[lark_providers]\nlark_absolute = lark_absolute_sect\nlark_relative = lark_relative_sect\n"
         "legacy = lark_legacy_sect\n"
         "[lark_absolute_sect]\nmodule = "
      << absolute
      << "\nactivate = 1\n"
         "[lark_relative_sect]\nmodule = marker\nactivate = 1\n"
         "[lark_legacy_sect]\nactivate = 1\n"
         "[lark_engines]\nlark = lark_engine_sect\n"
         "[lark_engine_sect]\ndynamic_path = "
      << absolute << "\nengine_id = lark\ninit = 1\n";
  return out;
}

std::vector<fs::path> loaded(const std::vector<Plant>& plants) {
  std::vector<fs::path> out;
  for (const auto& p : plants) {
    for (const auto& marker : p.markers) {
      fs::path flag = marker;
      flag += ".loaded";
      if (fs::exists(flag)) out.push_back(flag);
    }
  }
  return out;
}

class EnvironmentValue {
 public:
  EnvironmentValue(const wchar_t* name, const fs::path& value) : name_(name) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~EnvironmentValue() { SetEnvironmentVariableW(name_, nullptr); }

 private:
  const wchar_t* name_;
};

std::optional<DWORD> run_in(const fs::path& program, const std::vector<std::wstring>& args,
                            const fs::path& current_folder) {
  std::vector<std::wstring> all{program.wstring()};
  all.insert(all.end(), args.begin(), args.end());
  std::wstring line = join_command_line(all);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      current_folder.c_str(), &startup, &started)) {
    return std::nullopt;
  }
  std::optional<DWORD> code;
  if (WaitForSingleObject(started.hProcess, 120 * 1000) == WAIT_OBJECT_0) {
    DWORD c = 0;
    GetExitCodeProcess(started.hProcess, &c);
    code = c;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return code;
}

TEST(OpensslConfiguration, PlantedConfigurationAndModulesAreNeverLoaded) {
  // The marker itself works: loading it leaves its flag.
  const fs::path control = test_folder() / "marker-control";
  fs::remove_all(control);
  const Plant check = plant(control);
  HMODULE module = LoadLibraryW(check.markers.front().c_str());
  ASSERT_NE(module, nullptr);
  FreeLibrary(module);
  ASSERT_EQ(loaded({check}).size(), 1u);
  fs::remove_all(control);

  // Every folder this library names, and the ones an earlier build named (Unix-style paths that
  // Windows reads on the current drive: the probe runs with C:\ as its current folder).
  std::vector<fs::path> folders;
  for (const auto& [what, folder] : library_folders()) {
    folders.push_back(lark::platform::windows::path_from_utf8(folder));
  }
  const std::string old = std::string(LARK_BUILD_HOME) + "/.cache/larkspiral/windows-deps";
  for (const std::string& folder :
       {old + "/ssl", old + "/lib/ossl-modules", old + "/lib/engines-3", std::string("/usr/local/ssl"),
        std::string("/usr/local/lib64/ossl-modules"), std::string("/usr/local/lib64/engines-3")}) {
    folders.push_back(fs::path(L"C:\\") / lark::platform::windows::path_from_utf8(folder.substr(1)));
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  std::vector<Plant> plants;
  for (const auto& folder : folders) plants.push_back(plant(folder));
  // The variables that name a configuration and module folders, too.
  EnvironmentValue conf(L"OPENSSL_CONF", plants.front().folder / "openssl.cnf");
  EnvironmentValue modules(L"OPENSSL_MODULES", plants.front().folder);
  EnvironmentValue engines(L"OPENSSL_ENGINES", plants.front().folder);

  const auto& certs = lark::fakes::test_certificates();
  lark::fakes::FakeLeagueClient server;
  server.set_json_route("/ok", R"({"ok":true})");
  const auto code = run_in(test_folder() / "tls-startup-probe.exe",
                           {L"https://127.0.0.1:" + std::to_wstring(server.port()) + L"/ok",
                            certs.root_pem_file.wstring()},
                           L"C:\\");
  // The TLS connection was made: the start-up path ran through a whole handshake.
  EXPECT_EQ(code, std::optional<DWORD>(0));
  EXPECT_FALSE(server.requests().empty());
  const auto flags = loaded(plants);
  EXPECT_TRUE(flags.empty()) << flags.front().string();
  for (const auto& p : plants) fs::remove_all(p.folder);
}

}  // namespace
