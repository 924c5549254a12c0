#pragma once
// Start with the desktop session: an XDG autostart entry ($XDG_CONFIG_HOME/autostart/<id>.desktop)
// that runs the program with "--minimized".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facilities/autostart_entry.hpp"

namespace lark::facilities {

// One argument quoted for an Exec line: plain when it needs no quoting, otherwise in double quotes
// with `"`, `` ` ``, `$` and `\` escaped by a backslash; `%` is always doubled. Then escaped once
// more as a desktop-entry string value (each `\` doubled). Nothing for arguments that cannot
// stand in an Exec line (control characters, including line breaks).
std::optional<std::string> desktop_exec_argument(std::string_view argument);

// The whole entry; nothing when an argument cannot be quoted.
std::optional<std::string> autostart_desktop_entry(std::string_view name,
                                                   const std::vector<std::string>& command);

// "$XDG_CONFIG_HOME/autostart", or "$HOME/.config/autostart" when that is unset or not absolute.
std::optional<std::filesystem::path> default_autostart_folder();

class Autostart : public AutostartEntry {
 public:
  // `command`: the program's path and its launch arguments ("--minimized").
  Autostart(std::filesystem::path folder, std::string identifier, std::string name,
            std::vector<std::string> command);

  std::filesystem::path entry_path() const;
  // True when the entry exists and is not switched off by "Hidden=true" or
  // "X-GNOME-Autostart-enabled=false".
  bool is_enabled() const override;
  // Empty on success, otherwise why.
  std::optional<std::string> enable() const override;
  std::optional<std::string> disable() const override;

 private:
  std::filesystem::path folder_;
  std::string identifier_, name_;
  std::vector<std::string> command_;
};

}  // namespace lark::facilities
