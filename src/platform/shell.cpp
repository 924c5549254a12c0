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
  std::string invoke_key = host::make_invoke_key();
  std::shared_ptr<host::ManagedState> state = std::make_shared<host::ManagedState>();
  boost::asio::io_context io;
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
  int exit_code = 0;
  bool loop_running = false;
  // Work posted to the main loop checks this first: answers of tasks may arrive after the shell
  // is gone (in tests, which make several shells in one process).
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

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
  auto& d = *impl_;
  d.options = std::move(options);
  d.state->manage(std::make_shared<host::CloseToTray>());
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
      [alive = std::weak_ptr<bool>(d.alive)](std::function<void()> work) {
        post_to_main([alive, work = std::move(work)] {
          if (alive.lock()) work();
        });
      },
      [](std::string_view line) { std::cerr << line << std::endl; },
      [this](const std::string& facility, const std::string& command, const nlohmann::json& args,
             host::Responder respond) {
        return impl_->options.run_facility &&
               impl_->options.run_facility(*this, facility, command, args, std::move(respond));
      },
  });

  WebViewOptions web = default_web_view_folders(d.options.web);
  web.assets = d.options.assets;
  web.invoke_key = d.invoke_key;
  d.view = std::make_unique<WebView>(
      std::move(web), [this](std::string_view text, std::string_view page) {
        impl_->bridge->on_message(text, page, impl_->window ? impl_->window->label() : "");
      });
  d.window = std::make_unique<MainWindow>(
      d.options.window, d.view->widget(),
      [this] {
        auto flag = impl_->state->get<host::CloseToTray>();
        impl_->last_close = host::handle_close_request(flag.get(), impl_->tray_host.present());
        return impl_->last_close;
      },
      [this] { quit(0); });
  d.view->load(d.options.start_url);
  d.window->show();
}

Shell::~Shell() {
  impl_->alive.reset();
  impl_->stop_pool();
  impl_->window.reset();
  impl_->view.reset();
}

void Shell::setup_app() {
  auto& d = *impl_;
  d.tray = std::make_shared<Tray>("Larkspiral", "Quit / Salir", d.options.tray_icon_path,
                                  Tray::Handlers{[this] { show_main_window(); },
                                                 [this] { quit(0); }});
  d.state->manage<host::TrayLabels>(d.tray);
  if (host::launched_minimized(d.options.args)) d.window->hide();
  if (d.options.start_client_link) d.options.start_client_link(*this);
}

int Shell::run() {
  impl_->loop_running = true;
  run_main_loop();
  impl_->loop_running = false;
  impl_->stop_pool();
  return impl_->exit_code;
}

void Shell::quit(int exit_code) {
  impl_->exit_code = exit_code;
  if (impl_->loop_running) quit_main_loop();
}

void Shell::show_main_window() { impl_->window->show_main_window(); }

void Shell::emit(std::string event, std::string payload_json) {
  post_to_main([this, alive = std::weak_ptr<bool>(impl_->alive), event = std::move(event),
                payload = std::move(payload_json)] {
    if (alive.lock()) impl_->bridge->emit(event, payload);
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
