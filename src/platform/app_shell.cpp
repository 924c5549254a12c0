/*
 * Turns the built application context into the shell's options and runs the shell.
 * app_shell_options copies the main window's settings, moves the context's authority into one
 * shared guarded authority that every page-call check reads, and routes facility commands to the
 * shared facility context. run_app_shell builds the shell, then points that facility context's
 * callback sender and quit at it before the loop starts, and stops the facilities' tasks once the
 * loop returns.
 */
#include "platform/app_shell.hpp"

#include <exception>
#include <iostream>

#include "host/client_commands.hpp"
#include "host/config_check.hpp"
#include "platform/config_assets.hpp"

namespace lark::platform {
namespace {

// Missing minimum sizes become 0.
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

}  // namespace

ShellOptions app_shell_options(config::AppContext& context, std::vector<std::string> args,
                               std::shared_ptr<host::SecretStore> secrets,
                               const std::string& client_root_pem,
                               std::shared_ptr<facilities::FacilityContext> facility_context) {
  // Moved out, so the context's own authority is left empty; each check holds the shared pointer.
  auto authority = std::make_shared<host::GuardedAuthority>();
  authority->authority = std::move(context.authority);

  ShellOptions options;
  options.args = std::move(args);
  options.assets = std::make_shared<ConfigAssets>(context.assets, context.settings.security);
  options.window = window_settings(context.mainWindow());
  options.web.browser_arguments = context.mainWindow().additionalBrowserArgs.value_or("");
  options.web.zoom_hotkeys = context.mainWindow().zoomHotkeysEnabled;
  // For example, a window url of "index.html" gives the own origin followed by "/index.html".
  options.start_url = std::string(config::kOwnOrigin) + "/" + context.mainWindow().url;
  options.secrets = std::move(secrets);
  options.check_factory = [authority](const std::string& key) {
    return host::config_page_call_check(authority, key);
  };
  options.async_commands = host::client_commands(client_root_pem);
  options.run_facility = [facility_context = std::move(facility_context)](
                             Shell&, const std::string& facility, const std::string& command,
                             const nlohmann::json& args, host::Responder respond) {
    // False leaves the facility to the shell; true means `respond` is called when the handler
    // finishes.
    if (!facilities::handles_facility(facility)) return false;
    facilities::handle_facility_command(
        facility_context, facility, command, args, [respond](facilities::FacilityResult result) mutable {
          // Success carries the value as JSON text, failure the handler's error.
          respond(result.ok ? host::Answer::success(host::write_json(result.value))
                            : host::Answer::error(result.error));
        });
    return true;
  };
  return options;
}

int run_app_shell(ShellOptions options, facilities::FacilityContext& facility_context,
                  const std::function<void(Shell&)>& before_run) {
  std::unique_ptr<Shell> shell;
  // Copied first because `options` is moved into the shell just below.
  const StartFailureNotice notice = options.start_failure_notice;
  try {
    shell = std::make_unique<Shell>(std::move(options));
  } catch (const std::exception& e) {
    report_start_failure(e.what(), notice);
    return kFatalExit;
  }
  try {
    shell->setup_app();
  } catch (const std::exception& e) {
    std::cerr << "Failed to setup app: " << e.what() << std::endl;
    return kFatalExit;
  }
  // Facility records are written as JSON text before they reach the page's callback.
  facility_context.send_to_callback = [send = shell->bridge().callback_sender()](
                                    std::uint64_t callback, nlohmann::json record) {
    send(callback, host::write_json(record));
  };
  // Holds the raw shell pointer, which stays valid until this function returns.
  facility_context.exit = [shell = shell.get()](int code) { shell->quit(code); };
  if (before_run) before_run(*shell);
  const int code = shell->run();
  // A download still running is cancelled and its thread joined before the process ends.
  facility_context.tasks->shutdown();
  return code;
}

}  // namespace lark::platform
