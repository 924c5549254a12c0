#include "lcu/discovery_windows.hpp"

#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdlib>
#include <memory>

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
  ULONG size = 0;
  NtQueryInformationProcess(process, kProcessCommandLineInformation, nullptr, 0, &size);
  if (size < sizeof(UNICODE_STRING) || size > 1024 * 1024) return std::nullopt;
  std::vector<unsigned char> buffer(size);
  if (!NT_SUCCESS(NtQueryInformationProcess(process, kProcessCommandLineInformation,
                                            buffer.data(), size, &size))) {
    return std::nullopt;
  }
  const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  if (text->Buffer == nullptr) return std::wstring();
  return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

// Older systems: the command line from the process's parameter block.
std::optional<std::wstring> command_line_from_peb(HANDLE process) {
  PROCESS_BASIC_INFORMATION basic{};
  ULONG size = 0;
  if (!NT_SUCCESS(NtQueryInformationProcess(process, ProcessBasicInformation, &basic,
                                            sizeof(basic), &size)) ||
      basic.PebBaseAddress == nullptr) {
    return std::nullopt;
  }
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS params{};
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof(peb), &read) ||
      peb.ProcessParameters == nullptr ||
      !ReadProcessMemory(process, peb.ProcessParameters, &params, sizeof(params), &read)) {
    return std::nullopt;
  }
  const std::size_t chars = params.CommandLine.Length / sizeof(wchar_t);
  if (chars > 32768) return std::nullopt;
  std::wstring text(chars, L'\0');
  if (chars > 0 && !ReadProcessMemory(process, params.CommandLine.Buffer, text.data(),
                                      chars * sizeof(wchar_t), &read)) {
    return std::nullopt;
  }
  return text;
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
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process) process.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return std::nullopt;
  if (auto text = command_line_by_query(process.get())) return text;
  return command_line_from_peb(process.get());
}

std::vector<lcu::ProcessInfo> process_snapshot() {
  std::vector<lcu::ProcessInfo> out;
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == 0) continue;  // the idle process has no command line
    auto command_line = process_command_line(entry.th32ProcessID);
    if (!command_line) continue;
    lcu::ProcessInfo info;
    info.name = to_utf8(entry.szExeFile);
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

std::vector<lcu::ProcessInfo> WindowsDiscoveryPlatform::process_snapshot() const {
  return windows::process_snapshot();
}

}  // namespace lark::platform::windows

namespace lark::lcu {

std::shared_ptr<const DiscoveryPlatform> system_discovery_platform() {
  return std::make_shared<platform::windows::WindowsDiscoveryPlatform>();
}

}  // namespace lark::lcu
