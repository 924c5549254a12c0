#pragma once
// The window "main": title, sizes, the web view inside, and the close request handling.
#include <functional>
#include <memory>
#include <string>

#include "host/shell_state.hpp"

namespace lark::platform {

struct WindowSettings {
  std::string label = "main";
  std::string title = "Larkspiral";
  int width = 1180;
  int height = 760;
  int min_width = 960;
  int min_height = 620;
};

class MainWindow {
 public:
  // `decide_close` is asked at every close request; `on_closed` runs once the window is gone.
  MainWindow(const WindowSettings& settings, void* web_view_widget,
             std::function<host::CloseAction()> decide_close, std::function<void()> on_closed);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  const std::string& label() const { return label_; }
  // Puts the web view's widget (or child window) into the window, filling its content area.
  void set_content(void* web_view_widget);
  void show();
  void hide();
  // Maps the window minimised (a hint the window manager follows when it maps it).
  void show_minimized();
  // Show, restore when minimised, focus; each step runs even when an earlier one did nothing.
  void show_main_window();
  // A close request as the window manager sends it (used by tests and tools).
  void request_close();
  bool visible() const;
  bool iconified() const;
  void* widget() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string label_;
};

}  // namespace lark::platform
