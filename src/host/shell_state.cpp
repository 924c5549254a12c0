/*
 * Implements the display-free window rules: the close decision from the managed flag and the
 * tray's presence, tray labels cut to a character count, and detection of the minimized launch
 * argument.
 */
#include "host/shell_state.hpp"

namespace lark::host {

CloseAction handle_close_request(const CloseToTray* flag, bool tray_host_present) {
  // A missing flag or a flag that is off lets the window close; when it is on, whether a tray host
  // exists decides between hide and iconify.
  if (flag == nullptr || !flag->on.load(std::memory_order_relaxed)) return CloseAction::close;
  return tray_host_present ? CloseAction::hide : CloseAction::iconify;
}

// Counts lead bytes, so invalid UTF-8 bytes that are not continuation bytes also count as
// characters. Example with max_chars 1 and "éa" (C3 A9 61): C3 makes chars 1, A9 is skipped, and
// at 61 chars equals 1, so the result is the first two bytes, "é".
std::string cut_to_chars(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every byte that is not a continuation byte starts a new scalar value.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == max_chars) return std::string(text.substr(0, i));
      ++chars;
    }
  }
  return std::string(text);
}

void apply_tray_labels(TrayLabels& labels, std::string_view show, std::string_view quit) {
  labels.set_show_text(cut_to_chars(show, kTrayLabelMaxChars));
  labels.set_quit_text(cut_to_chars(quit, kTrayLabelMaxChars));
}

// Compares whole arguments, so "--minimized=1" or "--MINIMIZED" do not match.
bool launched_minimized(std::span<const std::string> args) {
  for (const auto& arg : args) {
    if (arg == kLaunchMinimized) return true;
  }
  return false;
}

}  // namespace lark::host
