// The Linux layer against a real display (run under Xvfb with a session bus of its own).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "config/app_context.hpp"
#include "host/config_check.hpp"
#include "platform/secret_store.hpp"
#include "platform/shell.hpp"

using namespace lark;
using namespace lark::platform;
namespace fs = std::filesystem;

namespace {

// The Content-Security-Policy header sent with HTML responses: only scripts from the page's own
// origin may run, so the inline script in the index page is blocked while /main.js and its chunk
// load.
const char* kPolicy = "default-src 'self'; script-src 'self'";

// The inline script sets window.inlineRan; the policy test expects it to stay undefined, which
// shows the policy was applied.
const char* kIndex = R"(<!doctype html><html><head><meta charset="utf-8">
<script type="module" src="/main.js"></script></head>
<body><script>window.inlineRan = true;</script><h1>probe</h1></body></html>)";

// The page side of the wire form, reduced to what the tests look at.
const char* kMain = R"(
window.answers = {};
window.callbacks = [];
window.__LARK_BRIDGE__ = {
  answer(id, ok, value) { window.answers[id] = { ok, value }; },
  callback(id, value) { window.callbacks.push({ id, value }); },
};
let next = 0;
window.call = (cmd, args) => {
  const id = ++next;
  window.__LARK_IPC__.post(JSON.stringify({ id, cmd, args: args ?? {}, key: window.__LARK_IPC__.key }));
  return id;
};
import('./chunk.js').then(() => { window.chunkLoaded = true; });
window.moduleRan = true;
)";

// Serves three fixed files from memory; any other path gives nothing.
class MemoryAssets : public AssetProvider {
 public:
  std::optional<AssetResponse> lookup(std::string_view path) const override {
    // std::less<> makes the map's comparator transparent, so find can take the string_view
    // directly.
    const std::map<std::string, std::pair<std::string, std::string>, std::less<>> files = {
        {"/index.html", {kIndex, "text/html"}},
        {"/main.js", {kMain, "text/javascript"}},
        {"/chunk.js", {"export const one = 1;", "text/javascript"}},
    };
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    AssetResponse out;
    out.body = it->second.first;
    out.content_type = it->second.second;
    // Module scripts and the dynamic import are fetched in CORS mode, so every response names the
    // page's own origin as allowed.
    out.headers = {{"Access-Control-Allow-Origin", "larkspiral://localhost"}};
    // Only the HTML document gets the policy, because a page's policy comes from its document's
    // response.
    if (out.content_type == "text/html") out.headers.emplace_back("Content-Security-Policy", kPolicy);
    return out;
  }
};

// A replay source whose fixed JSON the command test expects back unchanged, wrapped as the
// answer's value.
struct FixedReplay : host::ReplaySource {
  std::string replay_json() override { return R"([{"kind":"status","status":"searching","region":null}])"; }
};

// The pid in the name keeps concurrent test runs apart; calling it again with the same name
// returns the same, already existing folder.
fs::path temp_folder(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("lark-gui-" + name + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Checks `done` before each step, so a condition that already holds returns at once; a condition
// that is always false just pumps the main context for timeout_ms. Iterating without blocking
// keeps the deadline checked, and the 2 ms sleep avoids spinning when nothing is pending.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 15000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(2000);
  }
  return true;
}

std::optional<std::string> eval(Shell& shell, const std::string& script) {
  bool finished = false;
  std::optional<std::string> result;
  shell.view().evaluate(script, [&](std::optional<std::string> r) {
    result = std::move(r);
    finished = true;
  });
  wait_until([&] { return finished; }, 10000);
  return result;
}

// Built once per process from the embedded interface files and shared by every shell the tests
// create.
std::shared_ptr<host::GuardedAuthority> real_authority() {
  static auto authority = [] {
    auto a = std::make_shared<host::GuardedAuthority>();
    a->authority = config::build_app_context(config::embedded_interface_files()).authority;
    return a;
  }();
  return authority;
}

// Each test gets its own data and cache folders under its name; the check factory builds each
// launch key's page-call check against the real authority.
ShellOptions probe_options(const std::string& name) {
  ShellOptions options;
  options.args = {"larkspiral"};
  options.assets = std::make_shared<MemoryAssets>();
  options.web.data_dir = temp_folder(name) / "data";
  options.web.cache_dir = temp_folder(name) / "cache";
  options.check_factory = [](const std::string& key) {
    return host::config_page_call_check(real_authority(), key);
  };
  return options;
}

// main.js sets moduleRan as its last statement, so this waits until the module has run; the
// dynamic import of chunk.js may still be pending.
bool page_ready(Shell& shell) {
  return wait_until([&] { return eval(shell, "window.moduleRan === true") == "true"; });
}

// Calls a command from the page and waits for its answer; nothing when none comes.
std::optional<std::string> page_call(Shell& shell, const std::string& cmd, const std::string& args,
                                     int timeout_ms = 5000) {
  // call() returns the numeric request id, which eval gives back as JSON text such as "3"; it is
  // spliced straight into the probe below.
  auto id = eval(shell, "call(" + nlohmann::json(cmd).dump() + "," + args + ")");
  if (!id) return std::nullopt;
  // An unanswered id stringifies to "null", which eval returns quoted as "\"null\""; an answer
  // comes back as a JSON string holding the record's text, for example {"ok":true,"value":null},
  // which the parse below unwraps.
  const std::string probe = "JSON.stringify(window.answers[" + *id + "] ?? null)";
  std::optional<std::string> answer;
  wait_until(
      [&] {
        auto r = eval(shell, probe);
        if (r && *r != "\"null\"") answer = nlohmann::json::parse(*r).get<std::string>();
        return answer.has_value();
      },
      timeout_ms);
  return answer;
}

// Owns the tray host's well-known name, as a desktop's panel would.
class FakeTrayHost {
 public:
  // Owns the name with no callbacks; ownership completes asynchronously, so tests wait for
  // tray_host_present. The destructor gives the name up, which lets the shell see the host go
  // away.
  FakeTrayHost() {
    id_ = g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher",
                         G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  ~FakeTrayHost() { g_bus_unown_name(id_); }

 private:
  guint id_;
};

}  // namespace

TEST(WebView, PageLoadsFromTheOwnSchemeUnderItsPolicy) {
  Shell shell(probe_options("policy"));
  ASSERT_TRUE(page_ready(shell));
  EXPECT_EQ(eval(shell, "location.origin"), "\"larkspiral://localhost\"");
  EXPECT_EQ(eval(shell, "window.inlineRan === undefined"), "true");  // blocked by the policy
  EXPECT_EQ(eval(shell, "window.isSecureContext"), "true");
  EXPECT_EQ(eval(shell, "typeof crypto.subtle.digest"), "\"function\"");
  EXPECT_EQ(eval(shell, "window.__LARK_INSIDE_HOST__"), "true");
  // The key the page sees is this shell's invoke key, compared as a JSON string.
  EXPECT_EQ(eval(shell, "window.__LARK_IPC__.key"), nlohmann::json(shell.invoke_key()).dump());
  EXPECT_TRUE(wait_until([&] { return eval(shell, "window.chunkLoaded === true") == "true"; }));
  // The marker cannot be taken back by the page.
  EXPECT_EQ(eval(shell, "(() => { try { window.__LARK_INSIDE_HOST__ = false; } catch (e) {} "
                        "return window.__LARK_INSIDE_HOST__; })()"),
            "true");
}

TEST(WebView, OwnCommandsAndEventsReachThePage) {
  Shell shell(probe_options("commands"));
  // The replay source must be managed before the page calls lcu_replay.
  shell.state().manage<host::ReplaySource>(std::make_shared<FixedReplay>());
  ASSERT_TRUE(page_ready(shell));

  auto replay = page_call(shell, "lcu_replay", "{}");
  ASSERT_TRUE(replay);
  EXPECT_EQ(nlohmann::json::parse(*replay),
            nlohmann::json::parse(R"({"ok":true,"value":[{"kind":"status","status":"searching","region":null}]})"));

  auto flag = shell.state().get<host::CloseToTray>();
  EXPECT_EQ(page_call(shell, "set_close_to_tray", R"({"enabled":true})"), R"({"ok":true,"value":null})");
  EXPECT_TRUE(flag->on);
  // A string where a boolean is expected is refused and leaves the flag as it was.
  auto bad = page_call(shell, "set_close_to_tray", R"({"enabled":"false"})");
  ASSERT_TRUE(bad);
  EXPECT_NE(bad->find("\"ok\":false"), std::string::npos);
  EXPECT_TRUE(flag->on);

  // The trailing space is not trimmed: the name is looked up exactly and not found.
  EXPECT_EQ(page_call(shell, "lcu_replay ", "{}"),
            R"({"ok":false,"value":"Command lcu_replay  not found"})");
  // A known command that the authority's ACL does not grant is refused with its own message.
  EXPECT_EQ(page_call(shell, "plugin:process|exit", R"({"code":0})"),
            R"({"ok":false,"value":"Command plugin:process|exit not allowed by ACL"})");

  // 41 is the page's callback id; the answer's value is the event id, which the delivered callback
  // must carry alongside the event name and payload.
  auto listen = page_call(shell, "plugin:event|listen",
                          R"({"event":"lcu-event","target":{"kind":"Any"},"handler":41})");
  ASSERT_TRUE(listen);
  auto event_id = nlohmann::json::parse(*listen).at("value");
  ASSERT_TRUE(event_id.is_number_integer());
  shell.emit("lcu-event", R"({"kind":"gameflowPhase","phase":"ChampSelect"})");
  ASSERT_TRUE(wait_until([&] { return eval(shell, "window.callbacks.length") == "1"; }));
  EXPECT_EQ(nlohmann::json::parse(*eval(shell, "window.callbacks[0]")),
            nlohmann::json({{"id", 41},
                            {"value",
                             {{"event", "lcu-event"},
                              {"id", event_id},
                              {"payload", {{"kind", "gameflowPhase"}, {"phase", "ChampSelect"}}}}}}));
}

TEST(WebView, PagesOfAnotherOriginAreRefused) {
  Shell shell(probe_options("remote"));
  ASSERT_TRUE(page_ready(shell));
  const std::string key = shell.invoke_key();
  // The page even knows this launch's key: its origin alone refuses it.
  const std::string html = R"(<!doctype html><script>
    window.answers = {};
    window.inside = window.__LARK_INSIDE_HOST__;
    window.__LARK_BRIDGE__ = { answer(id, ok, value) { window.answers[id] = { ok, value }; }, callback() {} };
    const post = (m) => window.webkit.messageHandlers.larkspiral.postMessage(JSON.stringify(m));
    post({ id: 1, cmd: 'lcu_replay', args: {}, key: ')" + key + R"(' });
    post({ id: 2, cmd: 'lcu_replay', args: {}, key: 'guessed' });
    window.ready = true;
  </script>)";
  // The base URL gives the page an http origin; nothing is fetched from it.
  shell.view().load_html(html, "http://127.0.0.1:9/");
  ASSERT_TRUE(wait_until([&] { return eval(shell, "window.ready === true") == "true"; }));
  // The host marker is not injected into pages of another origin.
  EXPECT_EQ(eval(shell, "window.inside === undefined"), "true");
  ASSERT_TRUE(wait_until([&] { return eval(shell, "window.answers[1] !== undefined") == "true"; }));
  EXPECT_EQ(nlohmann::json::parse(*eval(shell, "window.answers[1]")),
            nlohmann::json({{"ok", false}, {"value", "Command lcu_replay not allowed by ACL"}}));
  // A wrong key gets no answer at all.
  wait_until([] { return false; }, 800);
  // After 800 ms of pumping, the request with the guessed key still has no answer at all.
  EXPECT_EQ(eval(shell, "window.answers[2] === undefined"), "true");
}

// With --minimized the window is visible after construction; it is hidden only once setup_app
// runs, and the tray's "show" entry brings it back.
TEST(Window, SizesAndMinimizedStart) {
  auto options = probe_options("window");
  options.args = {"larkspiral", "--minimized"};
  Shell shell(std::move(options));
  EXPECT_TRUE(shell.window().visible());
  int w = 0, h = 0;
  gtk_window_get_default_size(GTK_WINDOW(shell.window().widget()), &w, &h);
  EXPECT_EQ(w, 1180);
  EXPECT_EQ(h, 760);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(shell.window().widget())), "Larkspiral");
  shell.setup_app();
  EXPECT_FALSE(shell.window().visible());
  ASSERT_NE(shell.tray(), nullptr);
  shell.tray()->choose("show");
  EXPECT_TRUE(shell.window().visible());
}

TEST(WebView, ZoomKeysDoNotZoomAndDeveloperToolsAreOff) {
  Shell shell(probe_options("zoom"));
  ASSERT_TRUE(page_ready(shell));
  auto* view = WEBKIT_WEB_VIEW(shell.view().widget());
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view)));
  gtk_widget_grab_focus(GTK_WIDGET(view));
  for (guint key : {GDK_KEY_plus, GDK_KEY_minus, GDK_KEY_equal}) {
    // Control with plus, minus and equals: the usual zoom keys.
    gtk_test_widget_send_key(GTK_WIDGET(view), key, GDK_CONTROL_MASK);
  }
  // Gives any zoom the keys might cause time to take effect before the level is read.
  wait_until([] { return false; }, 300);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0);
  EXPECT_EQ(eval(shell, "window.devicePixelRatio"), "1");
}

TEST(Window, CloseToTrayHidesAndTheTrayBringsItBack) {
  Shell shell(probe_options("close"));
  shell.setup_app();
  auto flag = shell.state().get<host::CloseToTray>();
  int exit_code = -1;
  {
    // Leaving this block destroys the fake host and gives up the watcher name, which the part
    // after it relies on.
    FakeTrayHost tray_host;
    ASSERT_TRUE(wait_until([&] { return shell.tray_host_present(); }));
    flag->on = true;
    shell.window().request_close();
    // Pumps the main context so the close request is handled before its outcome is checked.
    wait_until([] { return false; }, 100);
    EXPECT_EQ(shell.last_close_action(), host::CloseAction::hide);
    EXPECT_FALSE(shell.window().visible());
    shell.tray()->choose("show");
    EXPECT_TRUE(shell.window().visible());
  }
  // No tray host left: a hidden window could not come back, so it is minimised instead.
  ASSERT_TRUE(wait_until([&] { return !shell.tray_host_present(); }));
  shell.window().request_close();
  wait_until([] { return false; }, 100);
  EXPECT_EQ(shell.last_close_action(), host::CloseAction::iconify);
  EXPECT_TRUE(shell.window().visible());

  // Flag off again: the next close ends the loop with 0.
  flag->on = false;
  // run() blocks, so the close is scheduled to fire 50 ms into the loop.
  g_timeout_add(50, [](gpointer data) {
    static_cast<Shell*>(data)->window().request_close();
    return G_SOURCE_REMOVE;
  }, &shell);
  exit_code = shell.run();
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(shell.last_close_action(), host::CloseAction::close);
}

TEST(Window, QuitFromTheTrayExitsZeroWhateverTheFlag) {
  Shell shell(probe_options("quit"));
  shell.setup_app();
  ASSERT_TRUE(page_ready(shell));
  EXPECT_EQ(shell.tray()->show_text(), "Larkspiral");
  EXPECT_EQ(shell.tray()->quit_text(), "Quit / Salir");
  EXPECT_EQ(page_call(shell, "set_tray_labels",
                      R"({"show":"Mostrar Larkspiral en la pantalla principal ahora","quit":"Salir"})"),
            R"({"ok":true,"value":null})");
  // The stored show label is cut to the first 40 characters of the one given.
  EXPECT_EQ(shell.tray()->show_text(), "Mostrar Larkspiral en la pantalla princi");
  EXPECT_EQ(shell.tray()->quit_text(), "Salir");
  // Quitting from the tray still exits with 0 even though closing would hide the window.
  shell.state().get<host::CloseToTray>()->on = true;
  g_timeout_add(50, [](gpointer data) {
    static_cast<Shell*>(data)->tray()->choose("quit");
    return G_SOURCE_REMOVE;
  }, &shell);
  EXPECT_EQ(shell.run(), 0);
}

// Run as a child process: writes or reads one local-storage value with the given data folder.
static int storage_probe(const std::string& mode, const fs::path& folder) {
  // The folders under the probe's own name are still created, but the shell uses the ones in the
  // folder the parent passed.
  auto options = probe_options("storage");
  options.web.data_dir = folder / "data";
  options.web.cache_dir = folder / "cache";
  Shell shell(std::move(options));
  if (!page_ready(shell)) return 2;
  if (mode == "write") {
    eval(shell, "localStorage.setItem('larkspiral.locale', 'es_ES')");
    wait_until([] { return false; }, 1500);  // give the storage process time to write it out
    return 0;
  }
  auto value = eval(shell, "localStorage.getItem('larkspiral.locale')");
  // Exit 3 means the value was missing or different; the parent test tells this apart from a
  // failed start, which exits 2.
  return value == "\"es_ES\"" ? 0 : 3;
}

TEST(WebView, LocalStorageSurvivesARestart) {
  const auto folder = temp_folder("restart");
  // The folder was just created by temp_folder; removing it makes the first read start without any
  // stored data.
  fs::remove_all(folder);
  // The probes run this same test binary in its --storage-probe mode.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string base = "'" + self + "' --storage-probe ";
  // std::system returns a wait status, so exit code 3 reads as 3 << 8; this first read must fail
  // because nothing was written yet.
  EXPECT_EQ(std::system((base + "read '" + folder.string() + "'").c_str()), 3 << 8);
  EXPECT_EQ(std::system((base + "write '" + folder.string() + "'").c_str()), 0);
  EXPECT_EQ(std::system((base + "read '" + folder.string() + "'").c_str()), 0);
  EXPECT_TRUE(fs::exists(folder / "data"));
}

TEST(SecretService, RoundTripAgainstAThrowAwayKeyring) {
  if (std::getenv("LARK_SECRET_SERVICE_TEST") == nullptr) {
    GTEST_SKIP() << "needs the throw-away keyring of run-keyring-test.sh";
  }
  SecretServiceStore store;
  const std::string token32(32, 'T');
  // A 128-character token that includes '-' and '_'.
  const std::string token128 = std::string(126, 'a') + "-_";
  EXPECT_EQ(host::session_clear(store).value, "null");
  EXPECT_EQ(host::session_load(store).value, "null");
  EXPECT_EQ(host::session_store(store, token32).value, "null");
  EXPECT_EQ(host::session_load(store).value, nlohmann::json(token32).dump());
  EXPECT_EQ(host::session_store(store, token128).value, "null");  // replaces the earlier one
  EXPECT_EQ(host::session_load(store).value, nlohmann::json(token128).dump());
  // Appending '.' makes the token break the rule: it is refused with store_error and the earlier
  // token stays.
  EXPECT_EQ(host::session_store(store, token32 + ".").value, "\"store_error\"");
  EXPECT_EQ(host::session_load(store).value, nlohmann::json(token128).dump());
  // A secret that breaks the rule reads as no token and stays in the store.
  ASSERT_EQ(store.write(std::string(20, 'x')), host::SecretStore::Status::ok);
  EXPECT_EQ(host::session_load(store).value, "null");
  EXPECT_EQ(store.read().secret, std::string(20, 'x'));
  EXPECT_EQ(host::session_clear(store).value, "null");
  // Clearing an already empty store still answers null rather than an error.
  EXPECT_EQ(host::session_clear(store).value, "null");
  EXPECT_EQ(store.read().status, host::SecretStore::Status::not_found);
}

int main(int argc, char** argv) {
  // The probe mode is checked before gtest sees the arguments; it exits 4 when GTK cannot open a
  // display.
  if (argc == 4 && std::string(argv[1]) == "--storage-probe") {
    if (!gtk_init_check(&argc, &argv)) return 4;
    return storage_probe(argv[2], argv[3]);
  }
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
