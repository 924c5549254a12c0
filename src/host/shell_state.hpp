#pragma once
// The window and tray behaviour that does not need a display: the close-to-tray flag, the close
// decision, the tray labels and the launch argument.
#include <atomic>
#include <span>
#include <string>
#include <string_view>

namespace lark::host {

// Managed flag: while on, a request to close the main window hides it instead.
struct CloseToTray {
  std::atomic<bool> on{false};
};

enum class CloseAction {
  close,    // let the window close; with no window left the program ends with 0
  hide,     // prevent the close and hide the window (the tray brings it back)
  iconify,  // prevent the close and minimise: no tray host exists to bring a hidden window back
};

// `flag` may be null when the flag is not registered: then the window closes.
CloseAction handle_close_request(const CloseToTray* flag, bool tray_host_present);

// The handles of the tray menu's two items; the platform layer implements the setters.
class TrayLabels {
 public:
  virtual ~TrayLabels() = default;
  virtual void set_show_text(const std::string& text) = 0;
  virtual void set_quit_text(const std::string& text) = 0;
};

inline constexpr std::size_t kTrayLabelMaxChars = 40;

// The first `max_chars` Unicode scalar values of a UTF-8 text (the whole text when shorter).
std::string cut_to_chars(std::string_view text, std::size_t max_chars);

void apply_tray_labels(TrayLabels& labels, std::string_view show, std::string_view quit);

inline constexpr std::string_view kLaunchMinimized = "--minimized";

// True when any argument, the program's own path included, equals "--minimized" byte for byte.
bool launched_minimized(std::span<const std::string> args);

}  // namespace lark::host
