#include "platform/app.hpp"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "facilities/facilities.hpp"
#include "facilities/files.hpp"
#include "facilities/install_target.hpp"
#include "host/client_commands.hpp"
#include "host/config_check.hpp"
#include "platform/client_link.hpp"
#include "platform/config_assets.hpp"
#include "platform/shell.hpp"
#include "platform/windows/autostart.hpp"
#include "platform/windows/credential_store.hpp"
#include "platform/windows/setup_program.hpp"
#include "platform/windows/wide_text.hpp"

namespace lark::platform {
namespace {

constexpr int kFatalExit = 101;

WindowSettings window_settings(const config::WindowConfig& config) {
  WindowSettings out;
  out.label = config.label;
  out.title = config.title;
  out.width = static_cast<int>(config.width);
  out.height = static_cast<int>(config.height);
  out.min_width = static_cast<int>(config.minWidth.value_or(0));
  out.min_height = static_cast<int>(config.minHeight.value_or(0));
  return out;
}

// The setup program installs beside its uninstaller; only such an installed program offers
// updates (a build folder never does).
std::optional<std::filesystem::path> installed_program(const std::string& program) {
  const auto path = windows::path_from_utf8(program);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path.parent_path() / L"uninstall.exe", ec)) {
    return std::nullopt;
  }
  return path;
}

// The autostart entry starts this program minimised; the updater starts the NSIS setup program,
// which replaces the installed program and starts it again with the current arguments.
std::shared_ptr<facilities::FacilityContext> make_facilities(const config::AppContext& context,
                                                             const facilities::RestartCommand& self) {
  auto out = std::make_shared<facilities::FacilityContext>();
  out->autostart = std::make_shared<windows::RunKeyAutostart>(
      context.settings.productName, std::vector<std::string>{self.program, "--minimized"});
  facilities::UpdaterConfig updater;
  updater.settings = context.settings.plugins.updater;
  updater.currentVersion = context.settings.version;
  updater.platform = {"windows", "x86_64", "nsis"};
  updater.installTarget = installed_program(self.program);
  windows::SetupLaunch launch;
  launch.install_mode = updater.settings.windowsInstallMode;
  launch.restart_args = std::vector<std::string>(self.argv.begin() + 1, self.argv.end());
  std::weak_ptr<facilities::FacilityContext> weak = out;
  launch.exit = [weak](int code) {
    if (auto context = weak.lock()) context->exit(code);
  };
  updater.installPackage = [launch](facilities::StagedFile& package) {
    return windows::install_setup_program(package, launch);
  };
  out->updater = std::make_shared<facilities::Updater>(std::move(updater));
  return out;
}

}  // namespace

int run(int, char**) {
  // The program's own file, resolved once: the autostart entry, a restart and an update use it.
  const auto program = facilities::running_program();
  if (!program) {
    std::cerr << "cannot find the program's own file\n";
    return kFatalExit;
  }
  // The arguments as UTF-8 from the wide command line (the C runtime's are in the ANSI code page).
  const facilities::RestartCommand self = facilities::current_restart_command(*program);

  // Built on a thread of its own with an 8 MiB stack; a failure there ends the process with 101.
  config::AppContext context =
      config::build_app_context_on_thread(config::embedded_interface_files());

  auto authority = std::make_shared<host::GuardedAuthority>();
  authority->authority = std::move(context.authority);

  ShellOptions options;
  options.args = self.argv;
  options.assets = std::make_shared<ConfigAssets>(context.assets, context.settings.security);
  options.window = window_settings(context.mainWindow());
  options.start_url = "larkspiral://localhost/" + context.mainWindow().url;
  options.secrets = std::make_shared<windows::CredentialStore>();
  options.check_factory = [authority](const std::string& key) {
    return host::config_page_call_check(authority, key);
  };
  options.async_commands = host::client_commands(std::string(lcu::league_root_pem()));
  options.start_client_link = [](Shell& shell) { start_client_link(shell); };
  auto facility_context = make_facilities(context, self);
  options.run_facility = [facility_context](Shell&, const std::string& facility,
                                            const std::string& command, const nlohmann::json& args,
                                            host::Responder respond) {
    if (!facilities::handles_facility(facility)) return false;
    facilities::handle_facility_command(
        facility_context, facility, command, args,
        [respond](facilities::FacilityResult result) mutable {
          respond(result.ok ? host::Answer::success(host::write_json(result.value))
                            : host::Answer::error(result.error));
        });
    return true;
  };
  options.web.developer_tools = context.mainWindow().devtools.value_or(false);

  std::unique_ptr<Shell> shell;
  try {
    shell = std::make_unique<Shell>(std::move(options));
  } catch (const std::exception& e) {
    std::cerr << "error while running Larkspiral: " << e.what() << std::endl;
    return kFatalExit;
  }
  try {
    shell->setup_app();
  } catch (const std::exception& e) {
    std::cerr << "Failed to setup app: " << e.what() << std::endl;
    return kFatalExit;
  }
  facility_context->send_to_callback = [send = shell->bridge().callback_sender()](
                                           std::uint64_t callback, nlohmann::json record) {
    send(callback, host::write_json(record));
  };
  facility_context->exit = [shell = shell.get()](int code) { shell->quit(code); };
  facility_context->restart = [self] { return facilities::exec_restart(self); };
  return shell->run();
}

}  // namespace lark::platform
