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
#include "facilities/process_windows.hpp"
#include "lcu/league_root.hpp"
#include "platform/app_shell.hpp"
#include "platform/client_link.hpp"
#include "platform/single_instance.hpp"
#include "platform/web_view.hpp"
#include "platform/windows/autostart.hpp"
#include "platform/windows/secret_store.hpp"
#include "platform/windows/setup_program.hpp"
#include "platform/windows/tray_message.hpp"
#include "platform/windows/start_failure_box.hpp"
#include "windows_text/wide_text.hpp"

#include <windows.h>

namespace lark::platform {
namespace {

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

  // Before the window and the client link: a later start hands over to the running program.
  InstanceClaim claim = claim_single_instance(std::string(kAppIdentifier), self.argv);
  if (!claim.instance) return claim.exit_code;
  SingleInstance& instance = *claim.instance;

  // Built on a thread of its own with an 8 MiB stack; a failure there ends the process with 101.
  config::AppContext context =
      config::build_app_context_on_thread(config::embedded_interface_files());

  // An installer started by an earlier update ran from its own temporary folder; it is over now
  // (or its folder stays until the next start).
  windows::remove_stale_update_folders();
  auto facility_context = make_facilities(context, self);
  // The restarted program must find the instance free, or it would hand over to this one.
  facility_context->restart = [self, &instance]() -> std::string {
    instance.release();
    if (auto why = windows::start_process(self)) {
      instance.reclaim();
      return *why;
    }
    // The process ends here, outside the event loop that would take the tray icon away.
    windows::remove_tray_icons();
    ExitProcess(0);
  };

  ShellOptions options =
      app_shell_options(context, self.argv, std::make_shared<windows::CredentialStore>(),
                        std::string(lcu::league_root_pem()), facility_context);
  options.start_client_link = [](Shell& shell) { start_client_link(shell); };
  options.web.developer_tools = context.mainWindow().devtools.value_or(false);
  options.start_failure_notice = windows::show_start_failure_box;
  const int code = run_app_shell(std::move(options), *facility_context, [&instance](Shell& shell) {
    // As the tray's show item does it: shown, restored and brought to the front.
    instance.serve([&shell](const std::string&) { shell.show_main_window(); });
  });
  // The shell is gone: a request that still comes in finds nothing to show.
  instance.serve({});
  return code;
}

}  // namespace lark::platform
