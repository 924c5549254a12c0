// The Windows backends without a window, against the real system services (run under Wine with a
// prefix of its own): process list, credential store, Run-key autostart, Downloads folder,
// process start and the update's setup program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "facilities/files.hpp"
#include "facilities/process_windows.hpp"
#include "host/local_commands.hpp"
#include "lcu/discovery_windows.hpp"
#include "platform/downloads.hpp"
#include "platform/windows/autostart.hpp"
#include "platform/windows/secret_store.hpp"
#include "platform/windows/setup_program.hpp"
#include "windows_text/wide_text.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wincred.h>
#include <winternl.h>

using namespace lark;
using namespace lark::platform::windows;
namespace fs = std::filesystem;

namespace {

// Folder of the running test executable, taken from the path of the process's own module
// (nullptr); helper programs are looked for beside it. A path longer than MAX_PATH comes back
// truncated.
fs::path test_folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

// The helper program built beside the tests under the client's executable name, so discovery by
// process name matches it.
fs::path stand_in() { return test_folder() / L"LeagueClientUx.exe"; }

// Reads the whole file as bytes with no newline translation; a missing file yields an empty
// string, since the stream has nothing to give.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits for a file that a started program writes.
std::string wait_for_file(const fs::path& path) {
  // Polls every 50 ms for at most 200 tries, about 10 seconds. A file that never appears reads as
  // empty, so the caller's comparison fails instead of hanging. The helper writes to a .part file
  // and renames it, so once the file exists it is whole.
  for (int i = 0; i < 200 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return read_text(path);
}

// The name under the user's temp folder, with whatever fs::remove can clear there taken away
// first. A missing entry is no error.
fs::path fresh_temp_file(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  fs::path path = fs::path(temp) / name;
  fs::remove(path);
  return path;
}

// Temp-folder entries whose names start with larkspiral-update-, sorted so that two listings
// compare equal whatever order the directory gives.
std::vector<fs::path> update_folders() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(fs::path(temp))) {
    if (entry.path().filename().wstring().starts_with(L"larkspiral-update-")) {
      out.push_back(entry.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Owns a started process for one test. On scope exit, including an ASSERT that returns early, it
// ends the process, waits up to 5 seconds and closes both handles. A null hProcess means nothing
// was started.
struct Child {
  PROCESS_INFORMATION info{};
  ~Child() {
    if (info.hProcess) {
      TerminateProcess(info.hProcess, 0);
      WaitForSingleObject(info.hProcess, 5000);
      CloseHandle(info.hProcess);
      CloseHandle(info.hThread);
    }
  }
};

}  // namespace

// Each argument is joined into one line and split back by the shell's own parser. The cases cover
// an empty argument, blanks, embedded quotes, trailing backslashes before a closing quote, a
// backslash run before a quote, a tab and non-ASCII text.
TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
  const std::vector<std::wstring> args = {
      L"C:\\Program Files\\Larkspiral\\larkspiral.exe",
      L"--minimized",
      L"",
      L"two words",
      L"say \"hi\"",
      L"C:\\trailing\\",
      L"C:\\trailing space\\",
      L"back\\\\\"quote",
      L"tab\there",
      L"--remoting-auth-token=ñandú \u4e2d",
  };
  const std::wstring line = join_command_line(args);
  int count = 0;
  wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(split, nullptr);
  // On a miscount the joined line is printed in UTF-8, to show where quoting went wrong.
  ASSERT_EQ(count, static_cast<int>(args.size())) << to_utf8(line);
  for (int i = 0; i < count; ++i) EXPECT_EQ(split[i], args[i]) << i;
  // The array from CommandLineToArgvW is one allocation, freed with LocalFree.
  LocalFree(split);
  // An argument with no blank or quote is left as it is, unquoted.
  EXPECT_EQ(quote_command_line_argument(L"--minimized"), L"--minimized");
}

namespace {

// Wine 8 does not answer the command-line query Windows 8.1 and later do, so the tests read the
// stand-in client's command line from its parameter block instead; the program itself never reads
// another process's memory.
std::optional<std::wstring> command_line_from_parameter_block(unsigned long pid) {
  // These rights cover the basic-information query and the memory reads below. A process that
  // cannot be opened yields no command line.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (process == nullptr) return std::nullopt;
  std::optional<std::wstring> out;
  PROCESS_BASIC_INFORMATION basic{};
  ULONG size = 0;
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS params{};
  SIZE_T read = 0;
  // A chain of copies: the basic information gives the target's PEB address, and the PEB copy
  // gives the address of its process parameters. Their copy gives the command line's
  // UNICODE_STRING, whose Buffer is again an address inside the target. If any step fails, out
  // stays empty.
  if (NT_SUCCESS(NtQueryInformationProcess(process, ProcessBasicInformation, &basic,
                                           sizeof(basic), &size)) &&
      basic.PebBaseAddress != nullptr &&
      ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof(peb), &read) &&
      peb.ProcessParameters != nullptr &&
      ReadProcessMemory(process, peb.ProcessParameters, &params, sizeof(params), &read)) {
    // Length counts bytes, not characters, and excludes any terminator. An empty command line is
    // returned as an empty string without a further read.
    std::wstring text(params.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (text.empty() || ReadProcessMemory(process, params.CommandLine.Buffer, text.data(),
                                          text.size() * sizeof(wchar_t), &read)) {
      out = std::move(text);
    }
  }
  CloseHandle(process);
  return out;
}

// Discovery platform whose snapshot takes each command line from the parameter-block reader;
// everything else is inherited from WindowsDiscoveryPlatform.
struct WineDiscoveryPlatform : WindowsDiscoveryPlatform {
  std::vector<lcu::ProcessInfo> process_snapshot() const override {
    return lark::platform::windows::process_snapshot(command_line_from_parameter_block);
  }
};

}  // namespace

TEST(Discovery, FindsTheClientProcessByItsCommandLine) {
  // The child inherits this variable at CreateProcessW and sleeps up to a minute, so it is still
  // running while discovery looks. It is cleared just after, so later children do not wait.
  SetEnvironmentVariableW(L"LARK_STAND_IN_WAIT", L"1");
  std::wstring line = join_command_line({stand_in().wstring(), L"--app-port=51234",
                                         L"--remoting-auth-token=t0ken with blanks",
                                         L"--locale=es_ES"});
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  Child child;
  ASSERT_TRUE(CreateProcessW(stand_in().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &child.info));
  SetEnvironmentVariableW(L"LARK_STAND_IN_WAIT", nullptr);

  WineDiscoveryPlatform platform;
  std::optional<lcu::LcuCredentials> found;
  // Up to 100 tries 50 ms apart, because the new process may not be listed, or may not have its
  // parameters readable, straight away.
  for (int i = 0; i < 100 && !found; ++i) {
    found = lcu::find_client_process(platform);
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(found);
  // The token containing blanks comes back as one value, so quoting survived from the joined line
  // through the parameter block to the parser.
  EXPECT_EQ(found->port, 51234);
  EXPECT_EQ(found->password, "t0ken with blanks");

  // Only the client's process is asked for its command line (and so opened); this test program,
  // Wine's own services and every other process are passed over by name.
  std::vector<unsigned long> asked;
  // A snapshot with a recording callback shows which process ids were asked for a command line.
  const auto listed = process_snapshot([&](unsigned long pid) {
    asked.push_back(pid);
    return command_line_from_parameter_block(pid);
  });
  EXPECT_EQ(asked, std::vector<unsigned long>{child.info.dwProcessId});
  bool seen = false;
  for (const auto& p : listed) {
    // Every entry the snapshot returns must carry a client process name.
    EXPECT_TRUE(lcu::is_client_process_name(p.name)) << p.name;
    if (p.name != "LeagueClientUx.exe") continue;
    seen = true;
    // Four arguments: the program path and the three passed, so index 3 is the locale.
    ASSERT_EQ(p.args.size(), 4u);
    EXPECT_EQ(p.args[3], "--locale=es_ES");
  }
  EXPECT_TRUE(seen);
}

TEST(Discovery, LockfileProbesRunWithCriticalErrorDialogsOff) {
  // Mode 0 first, so the check below can tell that the flag came from with_critical_errors_off and
  // that 0 is restored afterwards.
  SetThreadErrorMode(0, nullptr);
  DWORD inside = 0;
  with_critical_errors_off([&] { inside = GetThreadErrorMode(); });
  EXPECT_TRUE(inside & SEM_FAILCRITICALERRORS);
  EXPECT_EQ(GetThreadErrorMode(), 0u);  // the thread's own mode is back afterwards
  // The platform's lockfile search goes through it and still reads the folders as before.
  const fs::path folder = fresh_temp_file(L"Riot Games");
  fs::create_directories(folder);
  std::ofstream(folder / L"lockfile", std::ios::binary) << "LeagueClient:1:8395:pw:https";
  struct Folders : WindowsDiscoveryPlatform {
    fs::path folder;
    std::vector<fs::path> install_folders() const override { return {L"A:\\", folder}; }
  } platform;
  platform.folder = folder;
  const auto found = lcu::find_lockfile(platform);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->port, 8395);
  // Still 0 after the search, so the search put the thread's mode back.
  EXPECT_EQ(GetThreadErrorMode(), 0u);
}

TEST(Discovery, InstallFoldersAreTheClientsWindowsFolders) {
  // With no root, the three default folders in this order. A given root adds a fourth, joined with
  // Riot Games\League of Legends: the trailing backslash gives no doubled separator, and ñ
  // survives the UTF-8 to wide conversion.
  EXPECT_EQ(install_folders(std::nullopt),
            (std::vector<fs::path>{L"C:\\Riot Games\\League of Legends",
                                   L"D:\\Riot Games\\League of Legends",
                                   L"/Applications/League of Legends.app/Contents/LoL"}));
  const auto with = install_folders("C:\\Programas ñ\\");
  ASSERT_EQ(with.size(), 4u);
  EXPECT_EQ(with[3], fs::path(L"C:\\Programas \u00f1\\Riot Games\\League of Legends"));

  // A lockfile in a folder with a non-ASCII name is read.
  const fs::path folder = fresh_temp_file(L"Jugador \u00f1 \u4e2d");
  fs::create_directories(folder);
  // The CRLF after the last field must not break the parse; port 8394 and password pw are read
  // from the fields.
  std::ofstream(folder / L"lockfile", std::ios::binary) << "LeagueClient:1:8394:pw:https\r\n";
  // A folder that does not exist, listed first, is skipped.
  auto found = lcu::find_lockfile(std::vector<fs::path>{L"C:\\no such folder", folder});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->port, 8394);
  EXPECT_EQ(found->password, "pw");
  fs::remove_all(folder);
}

TEST(CredentialStore, TokenRoundTripAsOneGenericCredential) {
  CredentialStore store;
  // Starts from no entry, whatever an earlier run left. Answers are JSON text: null for no token,
  // a quoted string for a token, "store_error" for a refused or unreadable one.
  host::session_clear(store);
  EXPECT_EQ(host::session_load(store).value, "null");
  EXPECT_EQ(host::session_clear(store).value, "null");  // none counts as deleted

  const std::string token(32, 'a');
  // 128 characters mixing letters, '-' and '_'.
  const std::string longest = std::string(64, 'Z') + std::string(32, '-') + std::string(32, '_');
  for (const auto& t : {token, longest}) {
    EXPECT_TRUE(host::session_store(store, t).ok);
    EXPECT_EQ(host::session_load(store).value, "\"" + t + "\"");
  }

  // The entry as other programs see it: target, user, type, persistence, UTF-16 secret.
  PCREDENTIALW credential = nullptr;
  // Read back through the system API to check the stored form. The blob holds 2 bytes per
  // character, so 256 bytes for the 128-character token.
  ASSERT_TRUE(CredReadW(L"session.Larkspiral", CRED_TYPE_GENERIC, 0, &credential));
  EXPECT_EQ(std::wstring(credential->UserName), L"session");
  EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  ASSERT_EQ(credential->CredentialBlobSize, longest.size() * 2);
  EXPECT_EQ(std::wstring(reinterpret_cast<wchar_t*>(credential->CredentialBlob), longest.size()),
            to_wide(longest));
  CredFree(credential);

  // A token that breaks the rule leaves the stored one untouched.
  EXPECT_EQ(host::session_store(store, std::string(31, 'a')).value, "\"store_error\"");
  EXPECT_EQ(host::session_store(store, std::string(32, '.')).value, "\"store_error\"");
  EXPECT_EQ(host::session_load(store).value, "\"" + longest + "\"");

  // A stored secret of 20 characters reads as no token; an odd-sized blob is no UTF-16 text.
  EXPECT_EQ(store.write(std::string(20, 'x')), host::SecretStore::Status::ok);
  EXPECT_EQ(host::session_load(store).value, "null");
  // Written by hand under the same target, replacing the entry. A 3-byte blob cannot hold whole
  // UTF-16 units, so load reports store_error.
  CREDENTIALW odd{};
  odd.Type = CRED_TYPE_GENERIC;
  std::wstring target = L"session.Larkspiral";
  odd.TargetName = target.data();
  BYTE three[3] = {'a', 0, 'b'};
  odd.CredentialBlob = three;
  odd.CredentialBlobSize = 3;
  odd.Persist = CRED_PERSIST_LOCAL_MACHINE;
  ASSERT_TRUE(CredWriteW(&odd, 0));
  EXPECT_EQ(host::session_load(store).value, "\"store_error\"");

  // Clearing twice answers null both times, and a load afterwards is null.
  EXPECT_EQ(host::session_clear(store).value, "null");
  EXPECT_EQ(host::session_clear(store).value, "null");
  EXPECT_EQ(host::session_load(store).value, "null");
}

namespace {

// A string value under the Run key of HKEY_CURRENT_USER. size is in bytes (1024 wide characters),
// and any failure, a missing value included, gives nullopt.
std::optional<std::wstring> run_value(const wchar_t* name) {
  wchar_t data[1024];
  DWORD size = sizeof(data);
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

// A binary value of at most 64 bytes; the vector has exactly the size the call reports.
std::optional<std::vector<BYTE>> approved_value(const wchar_t* name) {
  BYTE data[64];
  DWORD size = sizeof(data);
  if (RegGetValueW(HKEY_CURRENT_USER, kStartupApprovedKey, name, RRF_RT_REG_BINARY, nullptr, data,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::vector<BYTE>(data, data + size);
}

}  // namespace

// enable writes the quoted path (it holds a blank) plus arguments, and a 12-byte companion value.
// disable removes both, and disabling when nothing is there is no failure.
TEST(Autostart, RunValueWithItsStartupApprovedCompanion) {
  RunKeyAutostart autostart("Larkspiral",
                            {"C:\\Users\\Ana Mar\u00eda\\Larkspiral\\larkspiral.exe", "--minimized"});
  ASSERT_EQ(autostart.disable(), std::nullopt);
  EXPECT_FALSE(autostart.is_enabled());
  EXPECT_EQ(autostart.disable(), std::nullopt);  // nothing to remove is no failure

  ASSERT_EQ(autostart.enable(), std::nullopt);
  EXPECT_TRUE(autostart.is_enabled());
  EXPECT_EQ(run_value(L"Larkspiral"),
            L"\"C:\\Users\\Ana Mar\u00eda\\Larkspiral\\larkspiral.exe\" --minimized");
  EXPECT_EQ(approved_value(L"Larkspiral"),
            (std::vector<BYTE>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Switched off in the shell's start-up list: the entry is not in force until enabled again.
  const BYTE off[12] = {3, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01};
  // The companion is overwritten with a value starting with 3, which startup_approved_allows
  // refuses. So is_enabled must read the companion, not just the Run value; enable then writes it
  // back in force.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kStartupApprovedKey, L"Larkspiral", REG_BINARY, off,
                            sizeof(off)),
            ERROR_SUCCESS);
  EXPECT_FALSE(autostart.is_enabled());
  ASSERT_EQ(autostart.enable(), std::nullopt);
  EXPECT_TRUE(autostart.is_enabled());

  ASSERT_EQ(autostart.disable(), std::nullopt);
  EXPECT_FALSE(autostart.is_enabled());
  EXPECT_EQ(run_value(L"Larkspiral"), std::nullopt);
  EXPECT_EQ(approved_value(L"Larkspiral"), std::nullopt);
}

TEST(Autostart, CompanionValues) {
  // No companion at all allows. Of the values checked, a leading 2 or 6 allows and a leading 3 or
  // 7 refuses.
  EXPECT_TRUE(startup_approved_allows(std::nullopt));
  EXPECT_TRUE(startup_approved_allows(std::vector<std::uint8_t>{2, 0}));
  EXPECT_TRUE(startup_approved_allows(std::vector<std::uint8_t>{6}));
  EXPECT_FALSE(startup_approved_allows(std::vector<std::uint8_t>{3, 0}));
  EXPECT_FALSE(startup_approved_allows(std::vector<std::uint8_t>{7}));
}

TEST(Downloads, TheKnownFolderOfTheUser) {
  // The Downloads child of the profile folder; the profile string from SHGetKnownFolderPath is
  // freed with CoTaskMemFree.
  const auto folder = lark::platform::downloads_folder();
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename(), L"Downloads");
  PWSTR profile = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &profile)));
  EXPECT_EQ(folder->parent_path(), fs::path(profile));
  CoTaskMemFree(profile);
}

TEST(Restart, StartsTheProgramWithTheOriginalArguments) {
  const fs::path record = fresh_temp_file(L"lark-restart.txt");
  // The started process inherits this and writes the arguments after its own path to the file, one
  // per line.
  SetEnvironmentVariableW(L"LARK_STAND_IN_RECORD", record.c_str());
  facilities::RestartCommand command{to_utf8(stand_in().wstring()),
                                     {"old-argv0", "--minimized", "two words", "\u00f1"}};
  // nullopt means started. old-argv0 is absent from the record because the first element is
  // replaced by the program path; the blank and ñ arrive intact.
  EXPECT_EQ(start_process(command), std::nullopt);
  EXPECT_EQ(wait_for_file(record), "--minimized\ntwo words\n\u00f1\n");
  SetEnvironmentVariableW(L"LARK_STAND_IN_RECORD", nullptr);

  // A program that does not exist gives an error text containing "cannot restart".
  command.program = "C:\\no such folder\\larkspiral.exe";
  auto refused = start_process(command);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("cannot restart"), std::string::npos);
}

TEST(SetupProgram, ArgumentsPerInstallMode) {
  const std::vector<std::string> args = {"--minimized", "a b"};
  struct Case {
    const char* mode;
    bool restart;
    std::vector<std::string> expected;
  };
  // In these cases the mode picks the first switch (/P, /S, or none for basicUi), and /UPDATE
  // always follows. /R comes with restart arguments except under basicUi, then /ARGS and the
  // arguments; an empty list still counts as a restart, and extra arguments follow /ARGS.
  const Case cases[] = {
      {"passive", true, {"/P", "/UPDATE", "/R", "/ARGS", "--minimized", "a b"}},
      {"passive", false, {"/P", "/UPDATE"}},
      {"quiet", true, {"/S", "/UPDATE", "/R", "/ARGS", "--minimized", "a b"}},
      {"basicUi", true, {"/UPDATE", "/ARGS", "--minimized", "a b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setup_arguments(c.mode, c.restart ? std::optional(args) : std::nullopt, {}),
              c.expected)
        << c.mode;
  }
  EXPECT_EQ(setup_arguments("passive", std::vector<std::string>{}, {"/D=x"}),
            (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS", "/D=x"}));
}

TEST(SetupProgram, KindOfAPackageFromItsFirstBytes) {
  struct Case {
    std::string head;
    std::optional<InstallerKind> kind;
  };
  // A package starting with "MZ" is nsis and the full eight-byte header is msi. A header one byte
  // short, a zip header, a single byte or nothing give no kind.
  const Case cases[] = {
      {"MZ\x90", InstallerKind::nsis},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), InstallerKind::msi},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), std::nullopt},
      {"PK\x03\x04", std::nullopt},
      {"M", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // The bytes are viewed as unsigned. Lengths come from size(), so embedded NULs are kept.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.head.data());
    EXPECT_EQ(installer_kind({bytes, c.head.size()}), c.kind) << c.head;
  }
}

TEST(SetupProgram, MsiexecOfTheSystemRoot) {
  wchar_t old_root[MAX_PATH] = {};
  GetEnvironmentVariableW(L"SYSTEMROOT", old_root, MAX_PATH);
  // The path is root\System32\msiexec.exe; with the variable unset there is none, and the old
  // value is written back at the end.
  SetEnvironmentVariableW(L"SYSTEMROOT", L"D:\\Win");
  EXPECT_EQ(msiexec_program(), fs::path(L"D:\\Win\\System32\\msiexec.exe"));
  SetEnvironmentVariableW(L"SYSTEMROOT", nullptr);
  EXPECT_FALSE(msiexec_program());
  SetEnvironmentVariableW(L"SYSTEMROOT", old_root);
}

TEST(SetupProgram, MsiexecParametersPerInstallMode) {
  const fs::path package = L"C:\\Temp\\larkspiral-update-1\\Larkspiral-setup.msi";
  const fs::path spaced = L"C:\\Temp Folder\\Larkspiral-setup.msi";
  const std::vector<std::string> args = {"--minimized", "a \"b\""};
  struct Case {
    const char* mode;
    fs::path package;
    std::optional<std::vector<std::string>> restart;
    std::vector<std::string> extra;
    std::wstring expected;
  };
  // /i, the package path quoted only when it has a blank, and the mode switch (/passive, /qb+,
  // /quiet), then /promptrestart. With restart arguments come AUTOLAUNCHAPP=True and LAUNCHAPPARGS
  // with inner quotes doubled, so a "b" becomes a ""b"". Extra arguments follow, quoted when they
  // contain a blank.
  const Case cases[] = {
      {"passive", package, args, {},
       L"/i C:\\Temp\\larkspiral-update-1\\Larkspiral-setup.msi /passive /promptrestart "
       L"AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--minimized a \"\"b\"\"\""},
      {"passive", package, std::nullopt, {},
       L"/i C:\\Temp\\larkspiral-update-1\\Larkspiral-setup.msi /passive /promptrestart"},
      {"basicUi", spaced, std::vector<std::string>{}, {},
       L"/i \"C:\\Temp Folder\\Larkspiral-setup.msi\" /qb+ /promptrestart AUTOLAUNCHAPP=True "
       L"LAUNCHAPPARGS=\"\""},
      {"quiet", package, std::nullopt, {"/l*v", "x y.log"},
       L"/i C:\\Temp\\larkspiral-update-1\\Larkspiral-setup.msi /quiet /promptrestart /l*v "
       L"\"x y.log\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(msiexec_parameters(c.mode, c.package, c.restart, c.extra), c.expected) << c.mode;
  }
}

// The bytes as a staged file beside a temporary target, as the updater hands it over.
std::unique_ptr<lark::facilities::StagedFile> staged(const std::string& bytes) {
  // Made at a fresh lark-staged.exe temp path; a failure to open or write prints the staged file's
  // error.
  auto file = std::make_unique<lark::facilities::StagedFile>(fresh_temp_file(L"lark-staged.exe"));
  EXPECT_TRUE(file->ok() && file->write(bytes.data(), bytes.size())) << file->error();
  return file;
}

TEST(SetupProgram, StartedThroughTheShellThenTheProgramEnds) {
  const fs::path record = fresh_temp_file(L"lark-setup.txt");
  SetEnvironmentVariableW(L"LARK_STAND_IN_RECORD", record.c_str());
  // The helper's own bytes start with MZ, so they install as a setup program that records its
  // arguments. With no mode set, they match the passive case with restart arguments, and exit is
  // called with 0.
  const std::string bytes = read_text(stand_in());
  SetupLaunch launch;
  launch.restart_args = std::vector<std::string>{"--minimized", "x y"};
  std::optional<int> exited;
  launch.exit = [&](int code) { exited = code; };
  auto result = install_setup_program(*staged(bytes), launch);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(exited, 0);
  EXPECT_EQ(wait_for_file(record), "/P\n/UPDATE\n/R\n/ARGS\n--minimized\nx y\n");
  SetEnvironmentVariableW(L"LARK_STAND_IN_RECORD", nullptr);

  // A package of no known kind is refused before anything is written or started; a program the
  // shell refuses leaves no folder behind. Either way the program keeps running.
  struct Refused {
    std::string bytes;
    const char* error;
  };
  const Refused refused[] = {
      {"not a program", "the package is neither a setup program (.exe) nor a Windows Installer"},
      {"MZ but not a program", "cannot start the update's installer"},
  };
  for (const auto& r : refused) {
    // Reset, so that a call to exit during a refused install would show.
    exited.reset();
    // Equal listings before and after mean no update folder was made or left behind.
    const auto folders = update_folders();
    result = install_setup_program(*staged(r.bytes), launch);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(r.error), std::string::npos) << result.error;
    EXPECT_FALSE(exited);
    EXPECT_EQ(update_folders(), folders);
  }
}

TEST(SetupProgram, StaleUpdateFoldersAreRemoved) {
  std::string error;
  const auto folder = make_new_temp_folder(error);
  ASSERT_TRUE(folder) << error;
  std::ofstream(*folder / L"Larkspiral-setup.exe", std::ios::binary) << "MZ";
  // A folder whose installer still runs keeps its file open: it stays for the next time.
  const auto busy = make_new_temp_folder(error);
  ASSERT_TRUE(busy) << error;
  const fs::path open_file = *busy / L"Larkspiral-setup.exe";
  // Shared for reading only, with no delete sharing, so the held file cannot be removed while the
  // handle is open.
  HANDLE held = CreateFileW(open_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_NEW, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  // The folder with an unheld file is removed, while the busy one stays until a later call after
  // the handle closes.
  remove_stale_update_folders();
  EXPECT_FALSE(fs::exists(*folder));
  EXPECT_TRUE(fs::exists(open_file));
  CloseHandle(held);
  remove_stale_update_folders();
  EXPECT_FALSE(fs::exists(*busy));
}
