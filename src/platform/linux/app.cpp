#include "platform/app.hpp"

#include <gtk/gtk.h>

#include <fstream>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "facilities/facilities.hpp"
#include "facilities/install_target.hpp"
#include "lcu/league_root.hpp"
#include "platform/app_shell.hpp"
#include "platform/client_link.hpp"
#include "platform/linux/secret_store.hpp"
#include "platform/shell.hpp"
#include "platform/single_instance.hpp"

namespace lark::platform {
namespace {

void set_default_window_icon(const config::WindowIcon& icon) {
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(icon.width),
                                                static_cast<int>(icon.height),
                                                static_cast<int>(icon.width) * 4);
  g_bytes_unref(pixels);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

// The League client's root certificate. The end-to-end build alone may trust a test root instead,
// so the fake League client can stand in for the real one; the shipped program never reads it.
std::string client_trust_pem() {
#ifdef LARK_E2E_BUILD
  if (const char* file = std::getenv("LARK_E2E_LCU_ROOT_PEM"); file != nullptr && *file != '\0') {
    std::ifstream in(file, std::ios::binary);
    std::stringstream pem;
    pem << in.rdbuf();
    if (in) return pem.str();
  }
#endif
  return std::string(lcu::league_root_pem());
}

// How long the client's event WebSocket may stay silent; only end-to-end runs shorten it (with
// LARK_E2E_LCU_QUIET_MS), so a frozen fake client is noticed in seconds.
long client_quiet_limit_ms() {
#ifdef LARK_E2E_BUILD
  if (const char* ms = std::getenv("LARK_E2E_LCU_QUIET_MS"); ms != nullptr) return std::atol(ms);
#endif
  return 0;
}

#ifdef LARK_E2E_BUILD
// End-to-end runs read what the page shows: with LARK_E2E_PAGE_TEXT_EVERY_MS set, the page's
// visible text goes to standard output as one JSON line at that interval.
void schedule_page_text_dump(Shell& shell) {
  const char* every = std::getenv("LARK_E2E_PAGE_TEXT_EVERY_MS");
  if (every == nullptr || std::atoi(every) <= 0) return;
  g_timeout_add(static_cast<guint>(std::atoi(every)), [](gpointer data) -> gboolean {
    static_cast<Shell*>(data)->view().evaluate(
        "document.body ? document.body.innerText : ''", [](std::optional<std::string> text) {
          std::cout << "page-text: " << text.value_or("null") << std::endl;
        });
    return G_SOURCE_CONTINUE;
  }, &shell);
}

// End-to-end runs drive the page's commands: with LARK_E2E_PAGE_SCRIPT naming a script file, the
// host runs it once in the page as soon as the page's text matches LARK_E2E_PAGE_SCRIPT_WHEN (a
// case-blind pattern; by default the connection to the League client, in either language).
void schedule_page_script(Shell& shell) {
  const char* file = std::getenv("LARK_E2E_PAGE_SCRIPT");
  if (file == nullptr || *file == '\0') return;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::cerr << "cannot read the page script " << file << std::endl;
    return;
  }
  const char* when = std::getenv("LARK_E2E_PAGE_SCRIPT_WHEN");
  const std::string pattern = when != nullptr && *when != '\0' ? when : "connected to|conectado al";
  struct Pending {
    Shell* shell;
    std::string script;
    std::string look;
    bool ran = false;
  };
  // Held by the timer and by every look still in flight, so a late answer finds it alive.
  auto* pending = new std::shared_ptr<Pending>(new Pending{
      &shell, text.str(),
      "!!document.body && new RegExp(" + host::write_json(nlohmann::json(pattern)) +
          ", 'i').test(document.body.innerText)"});
  g_timeout_add(500, [](gpointer data) -> gboolean {
    auto* held = static_cast<std::shared_ptr<Pending>*>(data);
    if ((*held)->ran) {
      delete held;
      return G_SOURCE_REMOVE;
    }
    (*held)->shell->view().evaluate(
        (*held)->look,
        [p = *held](std::optional<std::string> shown) {
          if (p->ran || shown.value_or("false") != "true") return;
          p->ran = true;
          p->shell->view().run_script(p->script);
        });
    return G_SOURCE_CONTINUE;
  }, pending);
}
#endif

#ifdef LARK_E2E_BUILD
// End-to-end runs update from a loopback server: its address, its test root and the test's own
// signing key come from the environment. The shipped program never reads them.
void apply_e2e_updater_settings(facilities::UpdaterConfig& updater) {
  if (const char* endpoint = std::getenv("LARK_E2E_UPDATE_ENDPOINT"); endpoint && *endpoint) {
    updater.settings.endpoints = {endpoint};
  }
  if (const char* pubkey = std::getenv("LARK_E2E_UPDATE_PUBKEY"); pubkey && *pubkey) {
    updater.settings.pubkey = pubkey;
  }
  if (const char* file = std::getenv("LARK_E2E_UPDATE_ROOT_PEM"); file && *file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream pem;
    pem << in.rdbuf();
    if (in) updater.trustedPem = pem.str();
  }
}
#endif

// One program path, resolved once: the autostart entry starts it, a restart runs it again, and the
// updater replaces it when it is an install of this user's own.
std::shared_ptr<facilities::FacilityContext> make_facilities(
    const config::AppContext& context, const std::optional<std::filesystem::path>& program) {
  auto out = std::make_shared<facilities::FacilityContext>();
  if (auto folder = facilities::default_autostart_folder(); folder && program) {
    out->autostart = std::make_shared<facilities::Autostart>(
        *folder, context.settings.identifier, context.settings.productName,
        std::vector<std::string>{program->string(), "--minimized"});
  }
  facilities::UpdaterConfig updater;
  updater.settings = context.settings.plugins.updater;
  updater.currentVersion = context.settings.version;
  if (program) updater.installTarget = facilities::updatable_install(*program);
#ifdef LARK_E2E_BUILD
  apply_e2e_updater_settings(updater);
#endif
  out->updater = std::make_shared<facilities::Updater>(std::move(updater));
  out->restart = [program]() -> std::string {
    if (!program) return "cannot restart: the program's path is unknown";
    return facilities::exec_restart(facilities::current_restart_command(*program));
  };
  return out;
}

// A later start's request: shown, restored and focused as the tray's show item does it, with the
// later start's token so the window manager lets the window take the focus.
void serve_later_starts(SingleInstance& instance, Shell& shell) {
  instance.serve([&shell](const std::string& token) {
    if (!token.empty()) {
      if (auto* window = static_cast<GtkWidget*>(shell.window().widget())) {
        gtk_window_set_startup_id(GTK_WINDOW(window), token.c_str());
      }
    }
    shell.show_main_window();
  });
}

}  // namespace

int run(int argc, char** argv) {
  // The arguments are kept as the process got them, before GTK takes its own out.
  std::vector<std::string> args(argv, argv + argc);

  // Before the window and the client link: a later start hands over to the running program.
  InstanceClaim claim = claim_single_instance(std::string(kAppIdentifier), args);
  if (!claim.instance) return claim.exit_code;
  SingleInstance& instance = *claim.instance;

  // Built on a thread of its own with an 8 MiB stack; a failure there ends the process with 101.
  config::AppContext context =
      config::build_app_context_on_thread(config::embedded_interface_files());

  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "error while running Larkspiral: cannot open the display" << std::endl;
    return kFatalExit;
  }

  // The autostart, updater and process facilities.
  const auto program = facilities::running_program();
#ifdef LARK_E2E_BUILD
  std::cerr << "Larkspiral " << context.settings.version << " running from "
            << (program ? program->string() : std::string("an unknown path"))
            << (program && facilities::updatable_install(*program) ? " (updatable)" : "")
            << std::endl;
#endif
  auto facility_context = make_facilities(context, program);
  // The restarted program must find the instance free, or it would hand over to this one.
  facility_context->restart = [restart = facility_context->restart, &instance] {
    instance.release();
    std::string why = restart();
    instance.reclaim();
    return why;
  };

  ShellOptions options =
      app_shell_options(context, std::move(args), std::make_shared<SecretServiceStore>(),
                        client_trust_pem(), facility_context);
  options.start_client_link = [](Shell& shell) {
    start_client_link(shell, client_trust_pem(), client_quiet_limit_ms());
  };
  const auto& devtools = context.mainWindow().devtools;
#ifndef NDEBUG
  options.web.developer_tools = devtools.value_or(true);
#else
  options.web.developer_tools = devtools.value_or(false);
#endif
  if (context.defaultWindowIcon) {
    set_default_window_icon(*context.defaultWindowIcon);
    options.tray_icon = tray_icon_from_rgba(context.defaultWindowIcon->rgba,
                                            static_cast<int>(context.defaultWindowIcon->width),
                                            static_cast<int>(context.defaultWindowIcon->height));
  }

  const int code = run_app_shell(std::move(options), *facility_context, [&instance](Shell& shell) {
    serve_later_starts(instance, shell);
#ifdef LARK_E2E_BUILD
    schedule_page_text_dump(shell);
    schedule_page_script(shell);
#endif
  });
  // The shell is gone: a request that still comes in finds nothing to show.
  instance.serve({});
  return code;
}

}  // namespace lark::platform
