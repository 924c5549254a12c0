#pragma once
// The tray icon (StatusNotifierItem through libayatana-appindicator) with its two-item menu.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/shell_state.hpp"

namespace lark::platform {

struct TrayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Tray : public host::TrayLabels {
 public:
  struct Handlers {
    std::function<void()> on_show;
    std::function<void()> on_quit;
  };
  // Throws TrayError when a menu item, the menu or the icon cannot be created.
  Tray(const std::string& show_text, const std::string& quit_text,
       std::optional<std::string> icon_path, Handlers handlers);
  ~Tray() override;

  void set_show_text(const std::string& text) override;
  void set_quit_text(const std::string& text) override;

  // The menu's items as the user would choose them (also used by the windowed tests).
  void choose(const std::string& item_id);
  std::string show_text() const;
  std::string quit_text() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether a tray host (a StatusNotifierWatcher) owns its name on the session bus; followed for
// the life of the process once started.
class TrayHostWatch {
 public:
  TrayHostWatch();
  ~TrayHostWatch();
  bool present() const { return present_->load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<std::atomic<bool>> present_ = std::make_shared<std::atomic<bool>>(false);
  unsigned watch_id_ = 0;
};

}  // namespace lark::platform
