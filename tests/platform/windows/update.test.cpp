// An update end to end under Wine: the 0.1.0 setup program installs silently, a loopback HTTPS
// server offers a signed 0.1.1 setup program, the installed program's updater checks, downloads,
// verifies and starts it, and 0.1.1 is installed and started again. A package signed with another
// key installs nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../../facilities/signing.hpp"
#include <nlohmann/json.hpp>

#include "fakes/fake_league_client.hpp"
#include "fakes/test_certificates.hpp"
#include "windows_text/wide_text.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

using namespace lark;
using lark::platform::windows::to_wide;
namespace fs = std::filesystem;

namespace {

// Found from the running test executable's own path; the setup programs and the probe builds are
// read from the folder beside it.
fs::path test_folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

// Reads the whole file as raw bytes; a missing or unreadable file gives an empty string, which
// wait_for_line relies on before the probe has written its first line.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program to its end; its exit code, or nothing when it could not start or did not end.
std::optional<DWORD> run(const fs::path& program, const std::vector<std::wstring>& args) {
  // The program's own path goes first, as argv[0], so the joined command line has the shape a
  // started program expects.
  std::vector<std::wstring> all{program.wstring()};
  all.insert(all.end(), args.begin(), args.end());
  std::wstring line = platform::windows::join_command_line(all);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  // The command line is passed through line.data() because CreateProcessW takes a writable buffer;
  // the null environment makes the child inherit the LARK_PROBE_* variables set in SetUp.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return std::nullopt;
  }
  std::optional<DWORD> code;
  // Waits at most 120 seconds; a program still running then leaves the result empty, and both
  // handles are closed either way.
  if (WaitForSingleObject(started.hProcess, 120 * 1000) == WAIT_OBJECT_0) {
    DWORD c = 0;
    GetExitCodeProcess(started.hProcess, &c);
    code = c;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return code;
}

// Reads DisplayVersion from the per-user uninstall entry into a zeroed buffer of 64 wide
// characters, with the size given in bytes; when the entry is gone the buffer stays zeroed and the
// result is "", which the uninstall test expects.
std::string installed_version() {
  wchar_t data[64] = {};
  DWORD size = sizeof(data);
  RegGetValueW(HKEY_CURRENT_USER,
               L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Larkspiral",
               L"DisplayVersion", RRF_RT_REG_SZ, nullptr, data, &size);
  return platform::windows::to_utf8(data);
}

// Uses the InstallLocation value that the setup program wrote, so each check looks at the file
// that was actually installed.
fs::path installed_program() {
  wchar_t data[MAX_PATH] = {};
  DWORD size = sizeof(data);
  RegGetValueW(HKEY_CURRENT_USER,
               L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Larkspiral",
               L"InstallLocation", RRF_RT_REG_SZ, nullptr, data, &size);
  return fs::path(data) / L"larkspiral.exe";
}

class UpdateTest : public ::testing::Test {
 protected:
  // Every test starts from an emptied temporary folder and reaches the probe only through
  // environment variables, which run() passes on to each program it starts.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = fs::path(temp) / L"lark-update-test";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    log_ = folder_ / L"probe.log";
    // The temporary stream is flushed and closed at the end of this statement, so root.pem is
    // complete before any probe reads it.
    std::ofstream(folder_ / L"root.pem", std::ios::binary) << fakes::test_certificates().root_pem;
    SetEnvironmentVariableW(L"LARK_PROBE_LOG", log_.c_str());
    SetEnvironmentVariableW(L"LARK_PROBE_ROOT", (folder_ / L"root.pem").c_str());
    SetEnvironmentVariableW(L"LARK_PROBE_PUBKEY", to_wide(key_.pubkey_setting()).c_str());
    // The {{...}} placeholders are left for the updater to fill; the 0.1.0 build then asks for the
    // path that offer_update serves, and the 0.1.1 build asks for the 204 route below.
    SetEnvironmentVariableW(
        L"LARK_PROBE_ENDPOINT",
        to_wide(base() + "/v1/updates/{{target}}/{{arch}}/{{current_version}}").c_str());
    // The new version finds nothing newer.
    server_.set_route("GET", "/v1/updates/windows/x86_64/0.1.1", fakes::FakeRoute{204, ""});
  }

  std::string base() const { return "https://127.0.0.1:" + std::to_string(server_.port()); }

  // Signs the real 0.1.1 setup bytes with `signer` and serves a manifest that points at them; a
  // signer other than key_ yields a well-formed manifest whose signature does not match the public
  // key the probe was given.
  void offer_update(const facilities::testing::TestKey& signer) {
    const std::string setup = read_text(test_folder() / L"Larkspiral-0.1.1-setup.exe");
    // Stops before signing when the setup program is missing or nearly empty.
    ASSERT_GT(setup.size(), 1000u);
    nlohmann::json manifest = {
        {"version", "0.1.1"},
        {"platforms",
         {{"windows-x86_64-nsis",
           {{"url", base() + "/pkg/Larkspiral-0.1.1-setup.exe"},
            {"signature", signer.signature_setting(setup)}}}}}};
    server_.set_json_route("/v1/updates/windows/x86_64/0.1.0", manifest.dump());
    server_.set_route("GET", "/pkg/Larkspiral-0.1.1-setup.exe",
                      fakes::FakeRoute{200, setup, {}, "application/octet-stream"});
  }

  void install_0_1_0() {
    // /S runs the setup silently; afterwards the registry version and the installed file's bytes
    // must both match the 0.1.0 probe build.
    ASSERT_EQ(run(test_folder() / L"Larkspiral-0.1.0-setup.exe", {L"/S"}), 0u);
    ASSERT_EQ(installed_version(), "0.1.0");
    ASSERT_EQ(read_text(installed_program()), read_text(test_folder() / L"update-probe-0.1.0.exe"));
  }

  // Waits until the log holds `line`; the whole log.
  std::string wait_for_line(const std::string& line) {
    std::string text;
    // Polls up to 600 times at 100 ms, about a minute; on timeout it still returns the last text
    // read, so the caller's comparison shows the log.
    for (int i = 0; i < 600; ++i) {
      text = read_text(log_);
      // Matching the trailing newline only accepts a completed line, not one still being written.
      if (text.find(line + "\n") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return text;
  }

  fakes::FakeLeagueClient server_;
  // The public half of this key is what the probe receives through LARK_PROBE_PUBKEY.
  facilities::testing::TestKey key_ = facilities::testing::TestKey::make(0x17);
  fs::path folder_, log_;
};

TEST_F(UpdateTest, InstallsTheSignedSetupProgramAndStartsTheNewVersion) {
  install_0_1_0();
  offer_update(key_);

  // The program ends with 0 once the setup program runs.
  EXPECT_EQ(run(installed_program(), {L"--minimized", L"two words"}), 0u);
  // run() returns as soon as 0.1.0 exits for the setup program, before 0.1.1 has started, so the
  // test waits for the new version's last line.
  const std::string log = wait_for_line("0.1.1 no update");
  EXPECT_EQ(log,
            "0.1.0 started: --minimized two words\n"
            "0.1.0 offer 0.1.1\n"
            "0.1.0 ends for the setup program\n"
            "0.1.1 started: --minimized two words\n"
            "0.1.1 no update\n");
  EXPECT_EQ(installed_version(), "0.1.1");
  EXPECT_EQ(read_text(installed_program()), read_text(test_folder() / L"update-probe-0.1.1.exe"));
}

TEST_F(UpdateTest, APackageSignedWithAnotherKeyInstallsNothing) {
  install_0_1_0();
  offer_update(facilities::testing::TestKey::make(0x99));

  // 1 is the probe's exit code for a failed install.
  EXPECT_EQ(run(installed_program(), {L"--minimized"}), 1u);
  const std::string log = read_text(log_);
  EXPECT_NE(log.find("0.1.0 install failed: the update's signature is not valid"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("0.1.1 started"), std::string::npos) << log;
  EXPECT_EQ(installed_version(), "0.1.0");
  EXPECT_EQ(read_text(installed_program()), read_text(test_folder() / L"update-probe-0.1.0.exe"));
}

TEST_F(UpdateTest, UninstallerRemovesTheProgramAndItsEntries) {
  install_0_1_0();
  const fs::path program = installed_program();
  // The shortcut sits in the per-user Start menu Programs folder; the path returned by
  // SHGetKnownFolderPath must be freed with CoTaskMemFree.
  const fs::path shortcut = [] {
    PWSTR menu = nullptr;
    SHGetKnownFolderPath(FOLDERID_Programs, 0, nullptr, &menu);
    fs::path out = fs::path(menu) / L"Larkspiral.lnk";
    CoTaskMemFree(menu);
    return out;
  }();
  EXPECT_TRUE(fs::exists(shortcut));
  // A Run value is added first so that its removal by the uninstaller can be checked; 4 bytes are
  // "x" plus its terminator in wide characters.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                            L"Larkspiral", REG_SZ, L"x", 4),
            ERROR_SUCCESS);

  // The uninstaller copies itself away and ends at once; its copy does the work.
  ASSERT_TRUE(run(program.parent_path() / L"uninstall.exe", {L"/S"}));
  // The uninstaller's copy works after run() has returned, so the test polls for up to 20 seconds
  // until the install folder is gone.
  for (int i = 0; i < 200 && fs::exists(program.parent_path()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(fs::exists(program.parent_path()));
  EXPECT_FALSE(fs::exists(shortcut));
  // An empty version means the uninstall entry was removed.
  EXPECT_EQ(installed_version(), "");
  EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                         L"Larkspiral", RRF_RT_ANY, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
}

}  // namespace
