/*
 * Assembles and runs the host: a task pool on one io_context, the page bridge, the main window and
 * the web view. Page text flows from the web view to PageBridge::on_message for checking and
 * dispatch. Answers and events return through main_queue onto the main loop and into the page by
 * run_script. run() drives the loop, then closes the queue and joins the pool. quit may be called
 * from any thread and is re-posted to the main one.
 */
#include "platform/shell.hpp"

#include <iostream>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "platform/downloads.hpp"
#include "platform/main_loop.hpp"

namespace lark::platform {

struct Shell::Impl {
  ShellOptions options;
  // A fresh key for each Shell. The same value goes to the page-call check and, through the web
  // view options, into the page's user script.
  std::string invoke_key = host::make_invoke_key();
  std::shared_ptr<host::ManagedState> state = std::make_shared<host::ManagedState>();
  boost::asio::io_context io;
  // Keeps io.run from returning while no task is queued; stop_pool resets it and stops the
  // io_context so the threads can be joined.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work =
      boost::asio::make_work_guard(io);
  std::vector<std::thread> pool;
  std::unique_ptr<WebView> view;
  std::unique_ptr<MainWindow> window;
  std::shared_ptr<Tray> tray;
  TrayHostWatch tray_host;
  std::unique_ptr<host::PageBridge> bridge;
  host::DispatchEnv dispatch_env;
  host::CloseAction last_close = host::CloseAction::close;
  std::atomic<int> exit_code = 0;
  // Touched only on the main thread. A quit before run sets quit_requested, so run skips the loop.
  bool loop_running = false;
  bool quit_requested = false;
  // Answers and events on their way to the page: closed when the loop ends or the shell goes
  // (tests make several shells in one process), so late ones are dropped, never run elsewhere.
  MainQueue main_queue;

  void stop_pool() {
    work.reset();
    io.stop();
    for (auto& t : pool) {
      if (t.joinable()) t.join();
    }
    pool.clear();
  }
  // Also when the constructor fails (no web view): running threads must not outlive the pool.
  ~Impl() { stop_pool(); }
};

Shell::Shell(ShellOptions options) : impl_(std::make_unique<Impl>()) {
  mark_main_thread();
  auto& d = *impl_;
  d.options = std::move(options);
  d.state->manage(std::make_shared<host::CloseToTray>());
  // At least one pool thread even when task_threads is 0: 0 gives 1, the default 2 gives 2.
  for (unsigned i = 0; i < std::max(1u, d.options.task_threads); ++i) {
    d.pool.emplace_back([this] { impl_->io.run(); });
  }

  d.dispatch_env.state = d.state;
  d.dispatch_env.secrets = d.options.secrets.get();
  d.dispatch_env.export_env.downloads_folder = [] { return downloads_folder(); };
  d.dispatch_env.tasks = d.io.get_executor();
  d.dispatch_env.async_commands = d.options.async_commands;

  auto check = d.options.check_factory ? d.options.check_factory(d.invoke_key)
                                       : host::basic_page_call_check(d.invoke_key);
  d.bridge = std::make_unique<host::PageBridge>(host::PageBridge::Hooks{
      std::move(check),
      [this](host::CommandCall call) {
        return host::dispatch_command(std::move(call), impl_->dispatch_env);
      },
      [this](std::string script) {
        if (impl_->view) impl_->view->run_script(script);
      },
      [queue = d.main_queue](std::function<void()> work) { queue.post(std::move(work)); },
      [](std::string_view line) { std::cerr << line << std::endl; },
      [this](const std::string& facility, const std::string& command, const nlohmann::json& args,
             host::Responder respond) {
        // Returns false, meaning not handled, when no run_facility was given.
        return impl_->options.run_facility &&
               impl_->options.run_facility(*this, facility, command, args, std::move(respond));
      },
  });

  // The window first: a view may need its parent window before it can start.
  d.window = std::make_unique<MainWindow>(
      d.options.window, nullptr,
      [this] {
        auto flag = impl_->state->get<host::CloseToTray>();
        impl_->last_close = host::handle_close_request(flag.get(), impl_->tray_host.present());
        return impl_->last_close;
      },
      [this] { quit(0); });
  WebViewOptions web = default_web_view_folders(d.options.web);
  web.assets = d.options.assets;
  web.invoke_key = d.invoke_key;
  web.parent_window = d.window->widget();
  web.on_start_failure = [this](std::string description) {
    // Reported from the loop, not from inside the view's own callback.
    impl_->main_queue.post([this, description = std::move(description)] {
      report_start_failure(description, impl_->options.start_failure_notice);
      quit(kFatalExit);
    });
  };
  d.view = std::make_unique<WebView>(
      std::move(web), [this](std::string_view text, std::string_view page) {
        // Each message carries the window's label, or an empty one once the window is gone.
        impl_->bridge->on_message(text, page, impl_->window ? impl_->window->label() : "");
      });
  // The window was built without content, so the view's widget is added now, before loading the
  // start URL and showing.
  d.window->set_content(d.view->widget());
  d.view->load(d.options.start_url);
  d.window->show();
}

void report_start_failure(std::string_view description, const StartFailureNotice& notice) {
  std::cerr << "error while running Larkspiral: " << description << std::endl;
  if (notice) notice(std::string(description));
}

Shell::~Shell() {
  // Closing first drops queued work that captures this. The pool is joined next, so no task thread
  // still runs when the window and the view are released.
  impl_->main_queue.close();
  impl_->stop_pool();
  impl_->window.reset();
  impl_->view.reset();
}

void Shell::setup_app() {
  auto& d = *impl_;
  d.tray = std::make_shared<Tray>("Larkspiral", "Quit / Salir", d.options.tray_icon,
                                  Tray::Handlers{[this] { show_main_window(); },
                                                 [this] { quit(0); },
                                                 [this] { show_main_window(); }});
  d.state->manage<host::TrayLabels>(d.tray);
  if (host::launched_minimized(d.options.args)) {
    // Hidden until the bus tells whether a tray host could bring it back; with none, the window
    // comes back minimised, so the program can always be reached.
    d.window->hide();
    d.tray_host.when_known([this](bool present) {
      if (!present) impl_->window->show_minimized();
    });
  }
  if (d.options.start_client_link) d.options.start_client_link(*this);
}

int Shell::run() {
  auto& d = *impl_;
  // After an early quit the loop is skipped, but the queue is still closed, the pool joined and
  // the recorded code returned.
  if (!d.quit_requested) {
    d.loop_running = true;
    run_main_loop();
    d.loop_running = false;
  }
  // Tasks still running may answer while the pool stops: their work is dropped, not run here.
  d.main_queue.close();
  d.stop_pool();
  return d.exit_code;
}

void Shell::quit(int exit_code) {
  // Off the main thread the call is re-posted to itself; if the queue is already closed it is
  // dropped and exit_code is left unchanged.
  if (!on_main_thread()) {
    impl_->main_queue.post([this, exit_code] { quit(exit_code); });
    return;
  }
  impl_->exit_code = exit_code;
  impl_->quit_requested = true;
  // With no running loop, the code and flag are only recorded for a later run.
  if (impl_->loop_running) quit_main_loop();
}

void Shell::show_main_window() { impl_->window->show_main_window(); }

void Shell::emit(std::string event, std::string payload_json) {
  // Queued rather than run in place, so the bridge is reached only on the main thread; events
  // posted after the queue closes are lost.
  impl_->main_queue.post([this, event = std::move(event), payload = std::move(payload_json)] {
    impl_->bridge->emit(event, payload);
  });
}

host::ManagedState& Shell::state() { return *impl_->state; }
std::shared_ptr<host::ManagedState> Shell::shared_state() { return impl_->state; }
boost::asio::any_io_executor Shell::tasks() { return impl_->io.get_executor(); }
MainWindow& Shell::window() { return *impl_->window; }
WebView& Shell::view() { return *impl_->view; }
Tray* Shell::tray() { return impl_->tray.get(); }
host::PageBridge& Shell::bridge() { return *impl_->bridge; }
const std::string& Shell::invoke_key() const { return impl_->invoke_key; }
host::CloseAction Shell::last_close_action() const { return impl_->last_close; }
bool Shell::tray_host_present() const { return impl_->tray_host.present(); }

}  // namespace lark::platform
