/*
 * Starts the program: it copies the arguments, builds the asset context on a thread with an 8 MiB
 * stack, opens GTK, then builds the shell with the folder assets and a secret-service token store,
 * sets the shell up and runs its loop. Each failure before the loop prints to standard error and
 * returns 101.
 */
#include "platform/app.hpp"

#include <gtk/gtk.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/big_stack_thread.hpp"
#include "platform/directory_assets.hpp"
#include "platform/secret_store.hpp"
#include "platform/shell.hpp"

#ifndef LARK_WEB_DIST
// The folder whose files are served when the build names none; a relative path resolves against
// the working directory.
#define LARK_WEB_DIST "web/dist"
#endif
#ifndef LARK_DEFAULT_CSP
// Sent only with HTML files, as the page's Content-Security-Policy.
#define LARK_DEFAULT_CSP "default-src 'self'; script-src 'self'"
#endif

namespace lark::platform {
namespace {

constexpr int kFatalExit = 101;

struct AppContext {
  std::shared_ptr<const AssetProvider> assets;
};

AppContext build_app_context() {
  return AppContext{std::make_shared<DirectoryAssets>(LARK_WEB_DIST, LARK_DEFAULT_CSP)};
}

}  // namespace

int run(int argc, char** argv) {
  // The arguments are kept as the process got them, before GTK takes its own out.
  std::vector<std::string> args(argv, argv + argc);

  // Default-built here and filled on the other thread; run_on_thread joins before it returns, so
  // the write is visible below.
  AppContext context;
  auto outcome = run_on_thread(kContextStackBytes, "app-context",
                               [&] { context = build_app_context(); });
  if (auto* failed = std::get_if<ThreadStartFailed>(&outcome)) {
    std::cerr << "unable to create thread with 8MiB stack: " << failed->system_error << std::endl;
    return kFatalExit;
  }
  if (auto* failed = std::get_if<ThreadFailed>(&outcome)) {
    std::cerr << "the application context failed during its creation: " << failed->what
              << std::endl;
    return kFatalExit;
  }

  // False when no display can be opened, instead of ending the process.
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "error while running Larkspiral: cannot open the display" << std::endl;
    return kFatalExit;
  }

  ShellOptions options;
  options.args = args;
  options.assets = context.assets;
#ifndef NDEBUG
  // Debug builds only.
  options.web.developer_tools = true;
#endif
  options.secrets = std::make_shared<SecretServiceStore>();

  // Built and set up in separate steps so the message tells which of the two failed.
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
  return shell->run();
}

}  // namespace lark::platform
