#pragma once
// Start with Windows: a value under the current user's
// SOFTWARE\Microsoft\Windows\CurrentVersion\Run holding the program's command line with
// "--minimized", read together with its companion under ...\Explorer\StartupApproved\Run, where
// the shell records whether the user switched the entry off.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "facilities/autostart_entry.hpp"

namespace lark::platform::windows {

inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kStartupApprovedKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The companion value that marks an entry as switched on: 12 bytes, the first one 2.
inline constexpr std::array<std::uint8_t, 12> kStartupApprovedOn{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Whether a companion value leaves the entry in force: none at all, or a first byte with its
// lowest bit clear (the shell writes 2 or 6 for on, 3 or 7 for switched off).
bool startup_approved_allows(const std::optional<std::vector<std::uint8_t>>& companion);

class RunKeyAutostart : public facilities::AutostartEntry {
 public:
  // `value_name`: the product name; `command`: the program's path and "--minimized".
  RunKeyAutostart(std::string value_name, std::vector<std::string> command);

  // The Run value's text: the command with each argument quoted as the system splits it.
  std::wstring command_line() const;

  bool is_enabled() const override;
  std::optional<std::string> enable() const override;
  std::optional<std::string> disable() const override;

 private:
  std::wstring value_name_;
  std::vector<std::string> command_;
};

}  // namespace lark::platform::windows
