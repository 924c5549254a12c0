/*
 * Writes, reads and removes an XDG autostart desktop entry for the program. desktop_exec_argument
 * quotes each command argument for the Exec key. The quoted arguments and a name stripped of
 * control characters are then assembled into the entry text, which Autostart::enable writes
 * atomically to <folder>/<identifier>.desktop. is_enabled scans that file's [Desktop Entry] group
 * for the two switch-off lines, and disable deletes the file.
 */
#include "facilities/autostart.hpp"

#include "facilities/files.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace lark::facilities {

std::optional<std::string> desktop_exec_argument(std::string_view argument) {
  bool needs_quotes = argument.empty();
  std::string quoted;
  for (char c : argument) {
    const auto u = static_cast<unsigned char>(c);
    // Any byte below 0x20 (tab and line breaks included) or DEL rejects the argument, and with it
    // the whole entry.
    if (u < 0x20 || u == 0x7f) return std::nullopt;
    // Reserved characters of the Exec key force quoting.
    if (std::string_view(" \t\"'\\><~|&;$*?#()`=").find(c) != std::string_view::npos) {
      needs_quotes = true;
    }
    // Inside double quotes these four characters keep a special meaning and get a backslash; the
    // other reserved characters need only the quotes.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    // '%' starts a field code in Exec, so a literal one is doubled whether or not the argument is
    // quoted.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  // Example: a b\c becomes a b\\c after escaping, then "a b\\c" because the space forces quotes,
  // then "a b\\\\c" after the second pass. An empty argument becomes "".
  std::string exec = needs_quotes ? "\"" + quoted + "\"" : quoted;
  // The Exec value is a string value first: its backslashes are escaped once more.
  std::string out;
  for (char c : exec) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::optional<std::string> autostart_desktop_entry(std::string_view name,
                                                   const std::vector<std::string>& command) {
  std::string exec;
  for (const auto& argument : command) {
    auto quoted = desktop_exec_argument(argument);
    if (!quoted) return std::nullopt;
    if (!exec.empty()) exec += ' ';
    exec += *quoted;
  }
  std::string clean_name;
  // Bytes below 0x20 are dropped so the name cannot start a new key line; bytes from 0x7f up pass
  // through, which keeps UTF-8 names intact.
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x20) clean_name += c;
  }
  return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + clean_name + "\nExec=" + exec +
         "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

std::optional<std::filesystem::path> default_autostart_folder() {
  // Only an absolute path counts. An empty or relative XDG_CONFIG_HOME falls through to HOME, and
  // if neither qualifies there is no folder.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    return std::filesystem::path(config) / "autostart";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::filesystem::path(home) / ".config" / "autostart";
  }
  return std::nullopt;
}

Autostart::Autostart(std::filesystem::path folder, std::string identifier, std::string name,
                     std::vector<std::string> command)
    : folder_(std::move(folder)),
      identifier_(std::move(identifier)),
      name_(std::move(name)),
      command_(std::move(command)) {}

std::filesystem::path Autostart::entry_path() const {
  return folder_ / (identifier_ + ".desktop");
}

bool Autostart::is_enabled() const {
  std::ifstream in(entry_path());
  if (!in) return false;
  std::string line;
  bool in_main_group = false;
  while (std::getline(in, line)) {
    // Strips a trailing CR so files with CRLF line ends still match the exact key lines below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each group header resets the flag, so the switch-off lines count only inside [Desktop Entry]
    // and are ignored in any other group.
    if (line.starts_with("[")) {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  // A readable file without either line counts as enabled, even if it is empty.
  return true;
}

std::optional<std::string> Autostart::enable() const {
  auto text = autostart_desktop_entry(name_, command_);
  if (!text) return "the program's path cannot stand in an autostart entry";
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return "cannot create " + folder_.string() + ": " + ec.message();
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text->data()),
                                      text->size());
  // Mode 0644 applies only when no entry exists yet; an existing entry keeps its own mode bits.
  return replace_file_atomically(entry_path(), bytes, 0644);
}

std::optional<std::string> Autostart::disable() const {
  std::error_code ec;
  // remove reports no error for a missing file, so disabling an entry that is already gone
  // succeeds.
  std::filesystem::remove(entry_path(), ec);
  if (ec) return "cannot remove " + entry_path().string() + ": " + ec.message();
  return std::nullopt;
}

}  // namespace lark::facilities
