// The setup program, the uninstaller and an update end to end under Wine. The 0.1.0 setup program
// installs silently; a loopback HTTPS server offers a signed 0.1.1 package; the installed program
// (a probe around the real updater and the real window "main") checks, downloads, verifies and
// starts the installer. Setup and uninstaller close a running program first and, when a file
// cannot be replaced or removed, fail and change nothing. Every program a test starts runs in a
// job object, and the test waits until everything in it has ended (the installer the updater
// started, the program the installer started, the uninstaller's copy of itself).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "../../facilities/signing.hpp"
#include <nlohmann/json.hpp>

#include "fakes/fake_league_client.hpp"
#include "fakes/test_certificates.hpp"
#include "platform/windows/quit_request.hpp"
#include "version_block.hpp"
#include "windows_text/wide_text.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

using namespace lark;
using lark::platform::windows::to_wide;
namespace fs = std::filesystem;

namespace {

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Larkspiral";

fs::path test_folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

fs::path temp_folder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return fs::path(temp);
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A program started in a job object of its own; whatever it starts joins the job. Ending the
// test ends whatever is left.
class Started {
 public:
  Started(const fs::path& program, const std::vector<std::wstring>& args) {
    std::vector<std::wstring> all{program.wstring()};
    all.insert(all.end(), args.begin(), args.end());
    std::wstring line = platform::windows::join_command_line(all);
    // `_?=` (the uninstaller's folder) is read only unquoted and last.
    if (!args.empty() && args.back().starts_with(L"_?=")) {
      all.pop_back();
      line = platform::windows::join_command_line(all) + L" " + args.back();
    }
    job_ = CreateJobObjectW(nullptr, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (job_ && CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                               CREATE_SUSPENDED, nullptr, nullptr, &startup, &started)) {
      AssignProcessToJobObject(job_, started.hProcess);
      ResumeThread(started.hThread);
      CloseHandle(started.hThread);
      process_ = started.hProcess;
    }
  }
  ~Started() {
    if (job_) {
      TerminateJobObject(job_, 1);
      wait_for_all(10 * 1000);
      CloseHandle(job_);
    }
    if (process_) CloseHandle(process_);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  bool running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
  DWORD id() const { return process_ ? GetProcessId(process_) : 0; }

  // The program's exit code, or nothing when it did not start or did not end in time.
  std::optional<DWORD> exit_code(DWORD ms = 120 * 1000) const {
    if (!process_ || WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
  }

  // The programs of the job that still run, by file name.
  std::string still_running() const {
    struct {
      JOBOBJECT_BASIC_PROCESS_ID_LIST list;
      ULONG_PTR more[63];
    } ids{};
    ids.list.NumberOfAssignedProcesses = 64;
    if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, &ids, sizeof(ids), nullptr)) {
      return "?";
    }
    std::string out;
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
      HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                   static_cast<DWORD>(ids.list.ProcessIdList[i]));
      wchar_t name[MAX_PATH] = L"?";
      DWORD size = MAX_PATH;
      if (process) {
        QueryFullProcessImageNameW(process, 0, name, &size);
        CloseHandle(process);
      }
      out += platform::windows::to_utf8(name) + " ";
    }
    return out;
  }

  // Whether every process of the job ended within `ms`.
  bool wait_for_all(DWORD ms) const {
    for (DWORD waited = 0;; waited += 50) {
      JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
      if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info,
                                     sizeof(info), nullptr)) {
        return false;
      }
      if (info.ActiveProcesses == 0) return true;
      if (waited >= ms) return false;
      Sleep(50);
    }
  }

 private:
  HANDLE job_ = nullptr;
  HANDLE process_ = nullptr;
};

// Runs a program and everything it starts to their end; its exit code, or nothing when it could
// not start or did not end.
std::optional<DWORD> run(const fs::path& program, const std::vector<std::wstring>& args) {
  Started started(program, args);
  auto code = started.exit_code();
  if (!started.wait_for_all(120 * 1000)) {
    ADD_FAILURE() << "still running: " << started.still_running();
    return std::nullopt;
  }
  return code;
}

std::optional<std::wstring> uninstall_value(const wchar_t* name) {
  wchar_t data[MAX_PATH] = {};
  DWORD size = sizeof(data);
  if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

std::string installed_version() {
  return platform::windows::to_utf8(uninstall_value(L"DisplayVersion").value_or(L""));
}

std::optional<DWORD> estimated_size() {
  DWORD value = 0, size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"EstimatedSize", RRF_RT_REG_DWORD, nullptr,
                   &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

fs::path installed_program() {
  return fs::path(uninstall_value(L"InstallLocation").value_or(L"")) / L"larkspiral.exe";
}

fs::path install_folder() {
  PWSTR local = nullptr;
  SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local);
  fs::path out = fs::path(local) / L"Programs" / L"Larkspiral";
  CoTaskMemFree(local);
  return out;
}

fs::path start_menu_entry() {
  PWSTR menu = nullptr;
  SHGetKnownFolderPath(FOLDERID_Programs, 0, nullptr, &menu);
  fs::path out = fs::path(menu) / L"Larkspiral.lnk";
  CoTaskMemFree(menu);
  return out;
}

bool run_value_present() {
  return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                      L"Larkspiral", RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::vector<fs::path> update_folders() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(temp_folder())) {
    if (entry.path().filename().wstring().starts_with(L"larkspiral-update-")) {
      out.push_back(entry.path());
    }
  }
  return out;
}

// The program file held open without sharing its deletion: it can be neither replaced nor deleted.
struct LockedFile {
  explicit LockedFile(const fs::path& path)
      : handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr)) {}
  ~LockedFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  HANDLE handle;
};

// Everything the setup programs left is removed before each test, so no test sees another's.
void remove_install() {
  fs::remove_all(install_folder());
  RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
  fs::remove(start_menu_entry());
}

class UpdateTest : public ::testing::Test {
 protected:
  // Wine starts a prefix's desktop process with the prefix's first window; started here, it
  // belongs to no test's job.
  static void SetUpTestSuite() {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr);
    if (window) DestroyWindow(window);
  }

  void SetUp() override {
    remove_install();
    folder_ = temp_folder() / L"lark-update-test";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    log_ = folder_ / L"probe.log";
    std::ofstream(folder_ / L"root.pem", std::ios::binary) << fakes::test_certificates().root_pem;
    SetEnvironmentVariableW(L"LARK_PROBE_LOG", log_.c_str());
    SetEnvironmentVariableW(L"LARK_PROBE_ROOT", (folder_ / L"root.pem").c_str());
    SetEnvironmentVariableW(L"LARK_PROBE_PUBKEY", to_wide(key_.pubkey_setting()).c_str());
    SetEnvironmentVariableW(
        L"LARK_PROBE_ENDPOINT",
        to_wide(base() + "/v1/updates/{{target}}/{{arch}}/{{current_version}}").c_str());
    SetEnvironmentVariableW(L"LARK_PROBE_MODE", nullptr);
    // The new version finds nothing newer.
    server_.set_route("GET", "/v1/updates/windows/x86_64/0.1.1", fakes::FakeRoute{204, ""});
  }

  void TearDown() override { remove_install(); }

  std::string base() const { return "https://127.0.0.1:" + std::to_string(server_.port()); }

  // Serves `package` under `name` with a manifest entry for `platform` signed by `signer`.
  void offer(const std::string& package, const std::string& name, const std::string& platform,
             const facilities::testing::TestKey& signer) {
    ASSERT_GT(package.size(), 1000u);
    nlohmann::json manifest = {
        {"version", "0.1.1"},
        {"platforms",
         {{platform,
           {{"url", base() + "/pkg/" + name}, {"signature", signer.signature_setting(package)}}}}}};
    server_.set_json_route("/v1/updates/windows/x86_64/0.1.0", manifest.dump());
    server_.set_route("GET", "/pkg/" + name,
                      fakes::FakeRoute{200, package, {}, "application/octet-stream"});
  }
  void offer_update(const facilities::testing::TestKey& signer) {
    offer(setup_bytes("0.1.1"), "Larkspiral-0.1.1-setup.exe", "windows-x86_64-nsis", signer);
  }

  static std::string setup_bytes(const char* version) {
    return read_text(test_folder() / (L"Larkspiral-" + to_wide(version) + L"-setup.exe"));
  }
  static std::string probe_bytes(const char* version) {
    return read_text(test_folder() / (L"update-probe-" + to_wide(version) + L".exe"));
  }

  void install_0_1_0() {
    ASSERT_EQ(run(test_folder() / L"Larkspiral-0.1.0-setup.exe", {L"/S"}), 0u);
    ASSERT_EQ(installed_version(), "0.1.0");
    ASSERT_EQ(read_text(installed_program()), probe_bytes("0.1.0"));
    expect_version_block("0.1.0");
  }

  // The installed program file says the version that Apps & Features shows.
  static void expect_version_block(const std::string& version) {
    const auto block = lark::testing::read_version_block(installed_program());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->file_version, version);
    EXPECT_EQ(block->fixed_file_version, version + ".0");
  }

  // The installed program, started as the player would, left running in `mode`.
  std::unique_ptr<Started> start_installed(const wchar_t* mode) {
    SetEnvironmentVariableW(L"LARK_PROBE_MODE", mode);
    auto started = std::make_unique<Started>(installed_program(), std::vector<std::wstring>{});
    SetEnvironmentVariableW(L"LARK_PROBE_MODE", nullptr);
    // Running once its start is logged and, in "window" mode, its window exists.
    for (int i = 0; i < 200; ++i) {
      bool window = false;
      for (HWND w = nullptr;
           (w = FindWindowExW(nullptr, w, platform::windows::kMainWindowClass, nullptr));) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        window = window || pid == started->id();
      }
      if (read_text(log_).find("started:") != std::string::npos &&
          (window || std::wstring(mode) != L"window")) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(started->running());
    return started;
  }

  // Waits until the log holds `line`; the whole log.
  std::string wait_for_line(const std::string& line) {
    std::string text;
    for (int i = 0; i < 600; ++i) {
      text = read_text(log_);
      if (text.find(line + "\n") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return text;
  }

  fakes::FakeLeagueClient server_;
  facilities::testing::TestKey key_ = facilities::testing::TestKey::make(0x17);
  fs::path folder_, log_;
};

TEST_F(UpdateTest, InstallsTheSignedSetupProgramAndStartsTheNewVersion) {
  install_0_1_0();
  offer_update(key_);

  // The program ends with 0 once the setup program runs; the setup program and the program it
  // started again end as well.
  EXPECT_EQ(run(installed_program(), {L"--minimized", L"two words"}), 0u);
  EXPECT_EQ(read_text(log_),
            "0.1.0 started: --minimized two words\n"
            "0.1.0 offer 0.1.1\n"
            "0.1.0 ends for the setup program\n"
            "0.1.1 started: --minimized two words\n"
            "0.1.1 no update\n");
  EXPECT_EQ(installed_version(), "0.1.1");
  EXPECT_EQ(read_text(installed_program()), probe_bytes("0.1.1"));
  expect_version_block("0.1.1");
  EXPECT_FALSE(fs::exists(installed_program().parent_path() / L"larkspiral.exe.new"));

  // The next start removes the folder that the setup program ran from.
  EXPECT_EQ(run(installed_program(), {}), 0u);
  EXPECT_TRUE(update_folders().empty());
}

TEST_F(UpdateTest, APackageSignedWithAnotherKeyInstallsNothing) {
  install_0_1_0();
  offer_update(facilities::testing::TestKey::make(0x99));

  EXPECT_EQ(run(installed_program(), {L"--minimized"}), 1u);
  const std::string log = read_text(log_);
  EXPECT_NE(log.find("0.1.0 install failed: the update's signature is not valid"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("0.1.1 started"), std::string::npos) << log;
  EXPECT_EQ(installed_version(), "0.1.0");
  EXPECT_EQ(read_text(installed_program()), probe_bytes("0.1.0"));
}

// A Windows Installer package goes to msiexec (here a stand-in that records its command line)
// with the arguments of the passive install mode and the restart properties.
TEST_F(UpdateTest, AWindowsInstallerPackageIsStartedThroughMsiexec) {
  install_0_1_0();
  const std::string msi = read_text(test_folder() / L"Larkspiral-0.1.1.msi");
  offer(msi, "Larkspiral-0.1.1.msi", "windows-x86_64", key_);
  const fs::path msiexec = folder_ / L"System32" / L"msiexec.exe";
  fs::create_directories(msiexec.parent_path());
  fs::copy_file(test_folder() / L"LeagueClientUx.exe", msiexec);
  const fs::path record = folder_ / L"msiexec.txt";
  SetEnvironmentVariableW(L"LARK_PROBE_MSIEXEC", msiexec.c_str());
  SetEnvironmentVariableW(L"LARK_STAND_IN_COMMAND_LINE", record.c_str());
  const auto code = run(installed_program(), {L"--minimized", L"two words"});
  SetEnvironmentVariableW(L"LARK_PROBE_MSIEXEC", nullptr);
  SetEnvironmentVariableW(L"LARK_STAND_IN_COMMAND_LINE", nullptr);

  EXPECT_EQ(code, 0u);
  EXPECT_NE(read_text(log_).find("0.1.0 ends for the setup program"), std::string::npos);
  const std::string line = read_text(record);
  std::smatch found;
  ASSERT_TRUE(std::regex_search(
      line, found,
      std::regex(R"( /i (\S+\\larkspiral-update-[0-9a-f]{8}\\Larkspiral-setup\.msi) /passive )"
                 R"(/promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="--minimized two words"$)")))
      << line;
  EXPECT_LE(line.find(platform::windows::to_utf8(msiexec.wstring())), 1u) << line;
  EXPECT_EQ(read_text(platform::windows::path_from_utf8(found[1].str())), msi);
  EXPECT_EQ(installed_version(), "0.1.0");
}

TEST_F(UpdateTest, APackageOfAnUnknownKindIsRefused) {
  install_0_1_0();
  std::string zip = "PK\x03\x04";
  zip.resize(4096, 'z');
  offer(zip, "Larkspiral-0.1.1.zip", "windows-x86_64-nsis", key_);
  const auto before = update_folders();

  EXPECT_EQ(run(installed_program(), {}), 1u);
  EXPECT_NE(read_text(log_).find("0.1.0 install failed: cannot install the update: the package is "
                                 "neither a setup program (.exe) nor a Windows Installer package "
                                 "(.msi)"),
            std::string::npos)
      << read_text(log_);
  // No folder was made for it (the program's start may have removed older ones).
  for (const auto& folder : update_folders()) {
    EXPECT_NE(std::find(before.begin(), before.end(), folder), before.end()) << folder.string();
  }
  EXPECT_EQ(installed_version(), "0.1.0");
}

// A program still running when the setup program starts: it is asked to quit through its window
// and does; or it does not react and is ended after ten seconds. Either way the new files are in.
TEST_F(UpdateTest, SetupClosesTheRunningProgramAndInstallsTheNewOne) {
  for (const wchar_t* mode : {L"window", L"stubborn"}) {
    SCOPED_TRACE(platform::windows::to_utf8(mode));
    install_0_1_0();
    auto running = start_installed(mode);
    EXPECT_EQ(run(test_folder() / L"Larkspiral-0.1.1-setup.exe", {L"/S"}), 0u);
    EXPECT_EQ(running->exit_code(1000), std::wstring(mode) == L"window" ? 0u : 1u);
    EXPECT_EQ(read_text(log_).find("window closed") != std::string::npos,
              std::wstring(mode) == L"window");
    EXPECT_EQ(installed_version(), "0.1.1");
    EXPECT_EQ(read_text(installed_program()), probe_bytes("0.1.1"));
    const auto size = estimated_size();
    ASSERT_TRUE(size);
    const auto bytes = fs::file_size(installed_program()) +
                       fs::file_size(installed_program().parent_path() / L"uninstall.exe");
    EXPECT_NEAR(double(*size), double(bytes) / 1024, 2.0);
    fs::remove(log_);
  }
}

TEST_F(UpdateTest, SetupThatCannotReplaceTheProgramFailsAndChangesNothing) {
  install_0_1_0();
  const auto size = estimated_size();
  {
    LockedFile locked(installed_program());
    ASSERT_NE(locked.handle, INVALID_HANDLE_VALUE);
    const auto code = run(test_folder() / L"Larkspiral-0.1.1-setup.exe", {L"/S", L"/UPDATE"});
    EXPECT_EQ(code, 2u);
  }
  EXPECT_EQ(installed_version(), "0.1.0");
  EXPECT_EQ(estimated_size(), size);
  EXPECT_EQ(read_text(installed_program()), probe_bytes("0.1.0"));
  for (const auto& entry : fs::directory_iterator(installed_program().parent_path())) {
    EXPECT_TRUE(entry.path().filename() == L"larkspiral.exe" ||
                entry.path().filename() == L"uninstall.exe")
        << entry.path().string();
  }
}

TEST_F(UpdateTest, UninstallerClosesTheRunningProgramAndRemovesEverything) {
  install_0_1_0();
  const fs::path folder = installed_program().parent_path();
  EXPECT_TRUE(fs::exists(start_menu_entry()));
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                            L"Larkspiral", REG_SZ, L"x", 4),
            ERROR_SUCCESS);
  auto running = start_installed(L"window");

  // The uninstaller copies itself away and ends at once; the job holds its copy too.
  EXPECT_EQ(run(folder / L"uninstall.exe", {L"/S"}), 0u);
  EXPECT_EQ(running->exit_code(1000), 0u);
  EXPECT_NE(read_text(log_).find("window closed"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(start_menu_entry()));
  EXPECT_FALSE(uninstall_value(L"DisplayVersion"));
  EXPECT_FALSE(run_value_present());
}

TEST_F(UpdateTest, UninstallerThatCannotRemoveTheProgramFailsAndKeepsItsEntries) {
  install_0_1_0();
  const fs::path folder = installed_program().parent_path();
  const std::string uninstaller = read_text(folder / L"uninstall.exe");
  {
    LockedFile locked(installed_program());
    // In place (`_?=`), so that its own exit code is the one seen.
    EXPECT_EQ(run(folder / L"uninstall.exe", {L"/S", L"_?=" + folder.wstring()}), 2u);
  }
  EXPECT_EQ(read_text(installed_program()), probe_bytes("0.1.0"));
  EXPECT_EQ(read_text(folder / L"uninstall.exe"), uninstaller);
  EXPECT_EQ(installed_version(), "0.1.0");
  EXPECT_TRUE(fs::exists(start_menu_entry()));
}

}  // namespace
