/*
 * Reads and writes the current user's Run value and its StartupApproved companion. enable writes
 * the command line, then a companion marking it on; disable deletes both, counting an absent value
 * as done; is_enabled needs the Run value and a companion that allows it. Failures come back as
 * text rather than exceptions.
 */
#include "platform/windows/autostart.hpp"

#include <windows.h>

#include "windows_text/wide_text.hpp"

namespace lark::platform::windows {
namespace {

std::optional<std::vector<std::uint8_t>> read_binary_value(const wchar_t* key,
                                                           const std::wstring& name) {
  // The first call, with no buffer, only asks for the size in bytes.
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_REG_BINARY, nullptr, nullptr,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> data(size);
  if (RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_REG_BINARY, nullptr, data.data(),
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The second call sets size to the bytes actually read, which can be fewer than first reported.
  data.resize(size);
  return data;
}

std::optional<std::string> set_value(const wchar_t* key, const std::wstring& name, DWORD type,
                                     const void* data, DWORD size) {
  HKEY handle = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                   &handle, nullptr);
  // The key is created when absent; status then carries whichever step failed.
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExW(handle, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(handle);
  }
  if (status != ERROR_SUCCESS) return "cannot write the autostart entry: " + system_error_text(status);
  return std::nullopt;
}

std::optional<std::string> delete_value(const wchar_t* key, const std::wstring& name) {
  const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name.c_str());
  // A value or key already gone counts as removed, so disabling twice succeeds.
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
    return std::nullopt;
  }
  return "cannot remove the autostart entry: " + system_error_text(status);
}

}  // namespace

bool startup_approved_allows(const std::optional<std::vector<std::uint8_t>>& companion) {
  if (!companion || companion->empty()) return true;
  // For example a first byte of 3 has its lowest bit set and gives false; 2 gives true.
  return ((*companion)[0] & 1) == 0;
}

RunKeyAutostart::RunKeyAutostart(std::string value_name, std::vector<std::string> command)
    : value_name_(to_wide(value_name)), command_(std::move(command)) {}

std::wstring RunKeyAutostart::command_line() const {
  std::vector<std::wstring> args;
  for (const auto& arg : command_) args.push_back(to_wide(arg));
  return join_command_line(args);
}

bool RunKeyAutostart::is_enabled() const {
  // No buffer is passed: only whether a string value exists is tested, and RRF_NOEXPAND lets an
  // expandable string count.
  const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kRunKey, value_name_.c_str(),
                                      RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                                      nullptr, nullptr);
  if (status != ERROR_SUCCESS) return false;
  return startup_approved_allows(read_binary_value(kStartupApprovedKey, value_name_));
}

std::optional<std::string> RunKeyAutostart::enable() const {
  const std::wstring text = command_line();
  // The size is in bytes and includes the terminating null: "abc" gives (3 + 1) * 2 = 8.
  if (auto why = set_value(kRunKey, value_name_, REG_SZ, text.c_str(),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)))) {
    return why;
  }
  // A switch-off recorded earlier by the shell would keep the new entry from running.
  return set_value(kStartupApprovedKey, value_name_, REG_BINARY, kStartupApprovedOn.data(),
                   static_cast<DWORD>(kStartupApprovedOn.size()));
}

std::optional<std::string> RunKeyAutostart::disable() const {
  // The companion is deleted only after the Run value is, so a failure there leaves both in place.
  if (auto why = delete_value(kRunKey, value_name_)) return why;
  return delete_value(kStartupApprovedKey, value_name_);
}

}  // namespace lark::platform::windows
