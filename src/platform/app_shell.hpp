#pragma once
// What both systems' start-ups share once the application's context is built: the shell's options
// from that context, the facility commands routed to their handlers, and the shell's run with the
// facilities wired to it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "facilities/facilities.hpp"
#include "platform/shell.hpp"

namespace lark::platform {

// The options every system's shell starts from: the arguments as the process got them, the
// embedded assets, the main window, the page-call checks (the context's authority moves into
// them), the League client commands trusting `client_root_pem`, the token store, and the facility
// commands answered by `facility_context`. The caller adds what is its system's own.
ShellOptions app_shell_options(config::AppContext& context, std::vector<std::string> args,
                               std::shared_ptr<host::SecretStore> secrets,
                               const std::string& client_root_pem,
                               std::shared_ptr<facilities::FacilityContext> facility_context);

// Builds the shell and sets the application up (a failure prints and gives kFatalExit), hands the
// facilities the page's callbacks and the quit, calls `before_run` when given, runs the main loop,
// and cancels and joins the facilities' background work before returning the exit code.
int run_app_shell(ShellOptions options, facilities::FacilityContext& facility_context,
                  const std::function<void(Shell&)>& before_run = {});

}  // namespace lark::platform
