#include "lcu/discovery_windows.hpp"

#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "windows_text/wide_text.hpp"

namespace lark::platform::windows {
namespace {

// The information class that answers a process's command line as one UNICODE_STRING
// (available since Windows 8.1).
constexpr auto kProcessCommandLineInformation = static_cast<PROCESSINFOCLASS>(60);

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::optional<std::wstring> command_line_by_query(HANDLE process) {
  // Asked with a buffer at once, grown when the answer says it is too small.
  std::vector<unsigned char> buffer(64 * 1024);
  for (int attempt = 0; attempt < 3; ++attempt) {
    ULONG size = 0;
    const NTSTATUS status = NtQueryInformationProcess(
        process, kProcessCommandLineInformation, buffer.data(),
        static_cast<ULONG>(buffer.size()), &size);
    if (NT_SUCCESS(status)) {
      const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
      if (text->Buffer == nullptr) return std::wstring();
      return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
    }
    if (size <= buffer.size() || size > 1024 * 1024) return std::nullopt;
    buffer.resize(size);
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::filesystem::path> install_folders(
    const std::optional<std::string>& program_files) {
  std::vector<std::filesystem::path> out;
  for (const auto& folder : lcu::candidate_install_folders(program_files)) {
    out.push_back(path_from_utf8(folder));
  }
  return out;
}

std::optional<std::wstring> process_command_line(unsigned long pid) {
  // The least rights that answer the command line (Windows 8.1 and later); never memory reads.
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return std::nullopt;
  return command_line_by_query(process.get());
}

std::vector<lcu::ProcessInfo> process_snapshot(const CommandLineReader& read_command_line) {
  std::vector<lcu::ProcessInfo> out;
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == 0) continue;  // the idle process has no command line
    // By name first: only the client's process is ever opened, no other (the game included).
    std::string name = to_utf8(entry.szExeFile);
    if (!lcu::is_client_process_name(json::to_utf8_lossy(name))) continue;
    auto command_line = read_command_line(entry.th32ProcessID);
    if (!command_line) continue;
    lcu::ProcessInfo info;
    info.name = std::move(name);
    info.args = split_command_line(*command_line);
    out.push_back(std::move(info));
  }
  return out;
}

std::vector<std::filesystem::path> WindowsDiscoveryPlatform::install_folders() const {
  std::optional<std::string> program_files;
  if (const wchar_t* value = _wgetenv(L"ProgramFiles")) program_files = to_utf8(value);
  return windows::install_folders(program_files);
}

void with_critical_errors_off(const std::function<void()>& probe) {
  struct Restore {
    DWORD earlier = 0;
    Restore() { SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &earlier); }
    ~Restore() { SetThreadErrorMode(earlier, nullptr); }
  } restore;
  probe();
}

std::optional<lcu::LcuCredentials> WindowsDiscoveryPlatform::find_lockfile() const {
  // Probing a drive letter with an empty card reader or disc drive behind it must fail quietly,
  // not raise Windows' "No disk" dialog.
  std::optional<lcu::LcuCredentials> found;
  with_critical_errors_off([&] { found = lcu::find_lockfile(install_folders()); });
  return found;
}

std::vector<lcu::ProcessInfo> WindowsDiscoveryPlatform::process_snapshot() const {
  return windows::process_snapshot();
}

}  // namespace lark::platform::windows

namespace lark::lcu {

std::shared_ptr<const DiscoveryPlatform> system_discovery_platform() {
  return std::make_shared<platform::windows::WindowsDiscoveryPlatform>();
}

}  // namespace lark::lcu
