#pragma once
// The running host on the main thread: window "main" with its web view, tray, page bridge,
// command dispatch, managed state and the task pool.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "host/bridge.hpp"
#include "host/dispatch.hpp"
#include "host/managed_state.hpp"
#include "platform/main_window.hpp"
#include "platform/tray.hpp"
#include "platform/web_view.hpp"

namespace lark::platform {

class Shell;

// Every start-up failure ends the process with this code.
inline constexpr int kFatalExit = 101;

// Shows a start-up failure's text to the player, where the error output reaches no one.
using StartFailureNotice = std::function<void(const std::string& description)>;

// The line "error while running Larkspiral: <description>" on the error output, then `notice`
// when given.
void report_start_failure(std::string_view description, const StartFailureNotice& notice);

struct ShellOptions {
  std::vector<std::string> args;  // the process arguments, kept before GTK saw them
  std::shared_ptr<const AssetProvider> assets;
  WebViewOptions web;  // folders and developer tools; the invoke key is made by the shell
  WindowSettings window;
  std::string start_url{kStartUrl};
  std::optional<TrayIcon> tray_icon;
  std::shared_ptr<host::SecretStore> secrets;
  host::AsyncCommands async_commands;
  // Makes the page-call check for this launch's invoke key; empty: the built-in check.
  std::function<host::PageCallCheck(const std::string& invoke_key)> check_factory;
  // Registers the client link's shared state and starts its one long-running task (setup step
  // 4 to 6); empty in tools and tests that run without it.
  std::function<void(Shell&)> start_client_link;
  unsigned task_threads = 2;
  // The autostart, updater and process facilities; false for a facility it does not have.
  std::function<bool(Shell&, const std::string& facility, const std::string& command,
                     const nlohmann::json& args, host::Responder respond)>
      run_facility;
  // Empty where the error output is enough.
  StartFailureNotice start_failure_notice;
};

// Threads. The main thread (the one that builds the Shell and calls run) owns GTK, WebKit, the
// window, the web view and the tray, and runs every synchronous command; no other thread calls
// any of them. The task pool (an io_context on `task_threads` threads) owns the network: the
// client link's supervisor and one task per asynchronous command, each stream on its own strand.
// Work crosses to the main thread only by being queued on its loop (MainQueue), never run in
// place; once the loop has ended, answers and events that arrive late are dropped. Shared between
// the two sides: the connection slot and the replay buffer (a mutex each, never held across I/O)
// and the close-to-tray flag (atomic).
class Shell {
 public:
  // Builds the window "main" with its web view and starts loading the page. Throws on failure;
  // a view that fails later, while it finishes starting, ends the loop as a start-up failure.
  explicit Shell(ShellOptions options);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The setup hook: tray, labels, the "--minimized" start, the client link. Throws TrayError.
  void setup_app();
  // Runs the event loop until quit or the last window closed; stops and joins the task pool.
  int run();
  // Ends the event loop with `exit_code`; callable from any thread.
  void quit(int exit_code);

  void show_main_window();
  // Delivers an event to the page's listeners; callable from any thread.
  void emit(std::string event, std::string payload_json);

  host::ManagedState& state();
  std::shared_ptr<host::ManagedState> shared_state();
  boost::asio::any_io_executor tasks();
  MainWindow& window();
  WebView& view();
  Tray* tray();
  host::PageBridge& bridge();
  const std::string& invoke_key() const;
  host::CloseAction last_close_action() const;
  bool tray_host_present() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lark::platform
