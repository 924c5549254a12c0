#pragma once
// The tray icon with its two-item menu. Linux: a StatusNotifierItem of our own on the session bus,
// the menu as a dbusmenu; the desktop's tray host shows it, calls Activate for a left click and
// shows the menu. Windows: an icon in the notification area (the icon is the program file's).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/shell_state.hpp"

namespace lark::platform {

struct TrayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An icon as the tray protocol carries it: ARGB32 pixels, each in network byte order, row by row.
struct TrayIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
};

// The tray's form of an RGBA picture (4 bytes a pixel, top row first).
TrayIcon tray_icon_from_rgba(std::span<const std::uint8_t> rgba, int width, int height);

class Tray : public host::TrayLabels {
 public:
  struct Handlers {
    std::function<void()> on_show;      // the menu's show item
    std::function<void()> on_quit;      // the menu's quit item
    std::function<void()> on_activate;  // a left click on the icon
  };
  // Publishes the item on the session bus (asynchronously: a missing bus only means no tray
  // host will ever show it). Throws TrayError when the item or its menu cannot be made.
  Tray(const std::string& show_text, const std::string& quit_text, std::optional<TrayIcon> icon,
       Handlers handlers);
  ~Tray() override;
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  void set_show_text(const std::string& text) override;
  void set_quit_text(const std::string& text) override;

  // The menu's items as the user would choose them ("show", "quit"; anything else does nothing).
  void choose(const std::string& item_id);
  std::string show_text() const;
  std::string quit_text() const;
  // The well-known bus name the item is published under.
  const std::string& bus_name() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether a tray host (a StatusNotifierWatcher) owns its name on the session bus; followed for
// the life of the watch. Main thread.
class TrayHostWatch {
 public:
  TrayHostWatch();
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  bool present() const { return state_->present; }
  // Runs `then` with the answer once the bus has told whether a tray host is there: at once when
  // it already has.
  void when_known(std::function<void(bool present)> then);

 private:
  struct State {
    bool present = false;
    bool known = false;
    std::vector<std::function<void(bool)>> waiting;
  };
  static void on_answer(void* held, bool present);
  std::shared_ptr<State> state_ = std::make_shared<State>();
  unsigned watch_id_ = 0;
};

}  // namespace lark::platform
