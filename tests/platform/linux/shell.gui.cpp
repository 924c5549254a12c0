// The Linux layer against a real display (run under Xvfb with a session bus of its own).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsecret/secret.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "config/app_context.hpp"
#include "host/config_check.hpp"
#include "platform/main_loop.hpp"
#include "platform/linux/secret_store.hpp"
#include "platform/shell.hpp"
#include "tray_host.hpp"

using namespace lark;
using namespace lark::platform;
namespace fs = std::filesystem;

namespace {

const char* kPolicy = "default-src 'self'; script-src 'self'";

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

// Serves three fixed files from memory; any other path yields nothing. Every answer allows the
// app's own origin, and only HTML answers carry the content policy.
class MemoryAssets : public AssetProvider {
 public:
  std::optional<AssetResponse> lookup(std::string_view path) const override {
    // Rebuilt on each lookup; `std::less<>` lets `find` take the `string_view` directly, without
    // building a `std::string` first.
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
    out.headers = {{"Access-Control-Allow-Origin", "larkspiral://localhost"}};
    // This is the policy that keeps the inline script in kIndex from running, so
    // `window.inlineRan` stays undefined while /main.js still loads as a same-origin module.
    if (out.content_type == "text/html") out.headers.emplace_back("Content-Security-Policy", kPolicy);
    return out;
  }
};

// Gives a fixed replay; the commands test expects exactly this array back, wrapped as
// `{"ok":true,"value":...}`.
struct FixedReplay : host::ReplaySource {
  std::string replay_json() override { return R"([{"kind":"status","status":"searching","region":null}])"; }
};

fs::path temp_folder(const std::string& name) {
  // The process id keeps parallel runs apart. The same name always maps to the same folder within
  // one run, and `create_directories` does nothing if the folder already exists.
  auto dir = fs::temp_directory_path() / ("lark-gui-" + name + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Pumps the default GLib main context while it polls, so WebKit, GTK and D-Bus callbacks keep
// running while the test waits. With a predicate of `return false` it simply runs the loop for the
// whole timeout.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 15000) {
  return test::TestTrayHost::wait_for(done, timeout_ms);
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

std::shared_ptr<host::GuardedAuthority> real_authority() {
  // Built once per process and then shared by every Shell, so the command checks in all tests use
  // the app's real ACL from the embedded interface files.
  static auto authority = [] {
    auto a = std::make_shared<host::GuardedAuthority>();
    a->authority = config::build_app_context(config::embedded_interface_files()).authority;
    return a;
  }();
  return authority;
}

// Each test gets its own data and cache folders keyed by `name`. The factory receives the launch
// key and wraps it with the real authority, so a key or ACL mismatch in a test behaves as it would
// in the app.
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

bool page_ready(Shell& shell) {
  // `moduleRan` is set on the last line of main.js, so true means the module was loaded and run
  // under the policy.
  return wait_until([&] { return eval(shell, "window.moduleRan === true") == "true"; });
}

// Calls a command from the page and waits for its answer; nothing when none comes.
std::optional<std::string> page_call(Shell& shell, const std::string& cmd, const std::string& args,
                                     int timeout_ms = 5000) {
  // The command is JSON-encoded to form a JS string literal, while `args` is spliced in as a JS
  // expression. The result is the call id as text, for example "1".
  auto id = eval(shell, "call(" + nlohmann::json(cmd).dump() + "," + args + ")");
  if (!id) return std::nullopt;
  // The answer is stringified in the page and then JSON-encoded again by evaluation, so an absent
  // answer comes back as `"\"null\""`.
  const std::string probe = "JSON.stringify(window.answers[" + *id + "] ?? null)";
  std::optional<std::string> answer;
  wait_until(
      [&] {
        auto r = eval(shell, probe);
        // Unwraps the outer JSON string so that `answer` holds the inner text, for example
        // `{"ok":true,"value":null}`.
        if (r && *r != "\"null\"") answer = nlohmann::json::parse(*r).get<std::string>();
        return answer.has_value();
      },
      timeout_ms);
  return answer;
}

// A tray host that has taken its name on the bus, and the item of `shell` registered with it.
struct TrayHostWithItem {
  test::TestTrayHost host;
  std::string bus;
  std::string path;

  bool owned() { return wait_until([&] { return host.owned(); }); }
  // Waits until some registered item carries the shell's bus name. The path is then fixed to the
  // usual item path, whatever path the item registered.
  bool registered(Shell& shell) {
    if (!wait_until([&] {
          for (const auto& [b, p] : host.items()) {
            if (b == shell.tray()->bus_name()) return true;
          }
          return false;
        })) {
      return false;
    }
    bus = shell.tray()->bus_name();
    path = "/StatusNotifierItem";
    return true;
  }
  std::string menu_path() {
    // The Menu property is the object path of the item's dbusmenu. It is empty when the property
    // cannot be read, and it is copied out before the variant is released.
    auto value = host.property(bus, path, "Menu");
    if (!value) return {};
    std::string out = g_variant_get_string(*value, nullptr);
    g_variant_unref(*value);
    return out;
  }
};

bool active(GtkWidget* window) {
  // Focus depends on the window manager under the display, hence the wait of up to 5 s instead of
  // a single check.
  return wait_until([&] { return gtk_window_is_active(GTK_WINDOW(window)) == TRUE; }, 5000);
}

}  // namespace

TEST(WebView, PageLoadsFromTheOwnSchemeUnderItsPolicy) {
  Shell shell(probe_options("policy"));
  ASSERT_TRUE(page_ready(shell));
  EXPECT_EQ(eval(shell, "location.origin"), "\"larkspiral://localhost\"");
  EXPECT_EQ(eval(shell, "window.inlineRan === undefined"), "true");  // blocked by the policy
  EXPECT_EQ(eval(shell, "window.isSecureContext"), "true");
  EXPECT_EQ(eval(shell, "typeof crypto.subtle.digest"), "\"function\"");
  EXPECT_EQ(eval(shell, "window.__LARK_INSIDE_HOST__"), "true");
  // Dumping the key as JSON gives the same quoting that page evaluation returns.
  EXPECT_EQ(eval(shell, "window.__LARK_IPC__.key"), nlohmann::json(shell.invoke_key()).dump());
  // The dynamic import shows that further same-origin modules load under the policy, not only the
  // first one.
  EXPECT_TRUE(wait_until([&] { return eval(shell, "window.chunkLoaded === true") == "true"; }));
  // The marker cannot be taken back by the page.
  EXPECT_EQ(eval(shell, "(() => { try { window.__LARK_INSIDE_HOST__ = false; } catch (e) {} "
                        "return window.__LARK_INSIDE_HOST__; })()"),
            "true");
}

TEST(WebView, OwnCommandsAndEventsReachThePage) {
  Shell shell(probe_options("commands"));
  // Registered before the page makes its call, so `lcu_replay` finds this source in the shared
  // state.
  shell.state().manage<host::ReplaySource>(std::make_shared<FixedReplay>());
  ASSERT_TRUE(page_ready(shell));

  auto replay = page_call(shell, "lcu_replay", "{}");
  ASSERT_TRUE(replay);
  EXPECT_EQ(nlohmann::json::parse(*replay),
            nlohmann::json::parse(R"({"ok":true,"value":[{"kind":"status","status":"searching","region":null}]})"));

  // The flag is the same object the command writes, so its field reflects the command directly.
  auto flag = shell.state().get<host::CloseToTray>();
  EXPECT_EQ(page_call(shell, "set_close_to_tray", R"({"enabled":true})"), R"({"ok":true,"value":null})");
  EXPECT_TRUE(flag->on);
  // A string where a boolean is expected is refused, and the flag keeps its earlier value.
  auto bad = page_call(shell, "set_close_to_tray", R"({"enabled":"false"})");
  ASSERT_TRUE(bad);
  EXPECT_NE(bad->find("\"ok\":false"), std::string::npos);
  EXPECT_TRUE(flag->on);

  // Command names are matched exactly; the trailing space yields "not found" and is not trimmed.
  EXPECT_EQ(page_call(shell, "lcu_replay ", "{}"),
            R"({"ok":false,"value":"Command lcu_replay  not found"})");
  EXPECT_EQ(page_call(shell, "plugin:process|exit", R"({"code":0})"),
            R"({"ok":false,"value":"Command plugin:process|exit not allowed by ACL"})");

  // `handler` is the page-side callback id echoed in each callback; the answer's value is the
  // listener's event id.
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

TEST(Threads, ReachingWebKitOffTheMainThreadStops) {
  Shell shell(probe_options("off-thread"));
  // EXPECT_DEATH runs the statement in a child process and matches the message against stderr as a
  // regular expression.
  EXPECT_DEATH(std::thread([&] { shell.view().run_script("1"); }).join(),
               "WebView::run_script called off the main thread");
}

// A page that listens to "lcu-event", a slow asynchronous command in flight and a pool thread
// that emits events before, during and after the loop: `end` stops the loop its own way. The
// main-thread check in the web view stops the process if anything reaches WebKit from the pool.
void end_with_work_in_flight(const std::string& name, std::function<void(Shell&)> end) {
  auto options = probe_options(name);
  // Replaces `live_own_items` with a command that sleeps for 500 ms, so its answer would arrive
  // after the loop has ended.
  options.async_commands.live_own_items = [](const nlohmann::json&,
                                             std::shared_ptr<host::ManagedState>)
      -> boost::asio::awaitable<host::Answer> {
    // Holds its pool thread past the end of the loop, so the answer comes while the pool stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    co_return host::Answer::success("null");
  };
  Shell shell(std::move(options));
  shell.setup_app();
  ASSERT_TRUE(page_ready(shell));
  ASSERT_TRUE(page_call(shell, "plugin:event|listen",
                        R"({"event":"lcu-event","target":{"kind":"Any"},"handler":7})"));

  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  // The burst runs on the shell's task pool and emits about every 300 µs until `stop` is set by
  // the stopper thread.
  boost::asio::post(shell.tasks(), [&] {
    while (!stop) {
      shell.emit("lcu-event", R"({"kind":"status","status":"searching","region":null})");
      ++sent;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  // Events and the command's call leave before the loop runs.
  eval(shell, "call('live_own_items', {})");
  ASSERT_TRUE(wait_until([&] { return sent > 20; }));
  // Heap-allocated because the timeout fires inside `run()`; the destroy notify frees it once the
  // source is removed.
  struct Ending {
    Shell* shell;
    std::function<void(Shell&)> end;
  };
  // Ends the loop 150 ms after `run()` starts, while the slow command is still sleeping and the
  // burst is still emitting.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 150,
      [](gpointer data) -> gboolean {
        auto* e = static_cast<Ending*>(data);
        e->end(*e->shell);
        return G_SOURCE_REMOVE;
      },
      new Ending{&shell, std::move(end)}, [](gpointer data) { delete static_cast<Ending*>(data); });
  // Stops the burst at 900 ms, after the 150 ms end and the 500 ms command, so emits keep coming
  // after the loop is gone.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    stop = true;
  });
  EXPECT_EQ(shell.run(), 0);  // joins the pool: the burst and the command outlive the loop
  stopper.join();

  if (shell.window().widget() == nullptr) return;  // closed for good: no page left to ask
  // What came after the loop was dropped: no more callbacks, and no answer to the command.
  const auto shown = eval(shell, "window.callbacks.length");
  ASSERT_TRUE(shown);
  EXPECT_GT(std::stoi(*shown), 0);
  // Some events arrived while the loop ran, but fewer than were sent, because those sent after the
  // end were dropped.
  EXPECT_LT(std::stoi(*shown), sent.load());
  // Runs the main loop for 200 ms so any late delivery would land before the count is checked
  // again.
  wait_until([] { return false; }, 200);
  EXPECT_EQ(eval(shell, "window.callbacks.length"), shown);
  EXPECT_EQ(eval(shell, "Object.keys(window.answers).length"), "1");  // the listen call only
}

TEST(Threads, QuitWithACommandAndEventsInFlight) {
  // Ends the loop through the tray's quit entry.
  end_with_work_in_flight("quit-in-flight", [](Shell& shell) { shell.tray()->choose("quit"); });
}

TEST(Threads, WindowCloseWithACommandAndEventsInFlight) {
  // Ends the loop through a window close request, with close-to-tray left at its initial value.
  end_with_work_in_flight("close-in-flight", [](Shell& shell) { shell.window().request_close(); });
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
  // Loads a page under an http origin; the port is only part of that origin.
  shell.view().load_html(html, "http://127.0.0.1:9/");
  ASSERT_TRUE(wait_until([&] { return eval(shell, "window.ready === true") == "true"; }));
  // The inside-host marker is not set for pages of another origin.
  EXPECT_EQ(eval(shell, "window.inside === undefined"), "true");
  // The right key still gets a refusal from the ACL, because the origin alone denies the command.
  ASSERT_TRUE(wait_until([&] { return eval(shell, "window.answers[1] !== undefined") == "true"; }));
  EXPECT_EQ(nlohmann::json::parse(*eval(shell, "window.answers[1]")),
            nlohmann::json({{"ok", false}, {"value", "Command lcu_replay not allowed by ACL"}}));
  // A wrong key gets no answer at all.
  wait_until([] { return false; }, 800);
  // The message with the guessed key got no answer, not even a refusal.
  EXPECT_EQ(eval(shell, "window.answers[2] === undefined"), "true");
}

TEST(Window, SizesAndTitle) {
  Shell shell(probe_options("window"));
  // Visible as soon as the Shell is built, before `run()` or `setup_app()`.
  EXPECT_TRUE(shell.window().visible());
  int w = 0, h = 0;
  gtk_window_get_default_size(GTK_WINDOW(shell.window().widget()), &w, &h);
  EXPECT_EQ(w, 1180);
  EXPECT_EQ(h, 760);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(shell.window().widget())), "Larkspiral");
}

TEST(Window, MinimizedStartWithATrayHostHidesTheWindow) {
  // The tray host takes its bus name before the shell starts, so the shell's item has a watcher to
  // register with.
  TrayHostWithItem tray;
  ASSERT_TRUE(tray.owned());
  auto options = probe_options("minimized-host");
  options.args = {"larkspiral", "--minimized", "--minimized"};
  Shell shell(std::move(options));
  shell.setup_app();
  ASSERT_TRUE(tray.registered(shell));
  // Runs the loop for 300 ms so a late show of the window would be caught.
  wait_until([] { return false; }, 300);
  EXPECT_FALSE(shell.window().visible());
  // Activate is the tray host's left click; it must both show the window and give it focus.
  ASSERT_TRUE(tray.host.activate(tray.bus, tray.path));
  EXPECT_TRUE(wait_until([&] { return shell.window().visible(); }));
  EXPECT_TRUE(active(GTK_WIDGET(shell.window().widget())));
}

// With nothing on the bus to bring a hidden window back, a minimised window is the reachable one.
TEST(Window, MinimizedStartWithoutATrayHostMinimises) {
  auto options = probe_options("minimized-alone");
  options.args = {"larkspiral", "--minimized"};
  Shell shell(std::move(options));
  shell.setup_app();
  // With no tray host present, the window stays visible (minimised) instead of hidden, so it can
  // still be reached.
  EXPECT_TRUE(wait_until([&] { return shell.window().visible(); }));
  // The show entry works even when no tray host is on the bus.
  shell.tray()->choose("show");
  EXPECT_TRUE(shell.window().visible());
}

TEST(WebView, ZoomKeysDoNotZoomAndDeveloperToolsAreOff) {
  Shell shell(probe_options("zoom"));
  ASSERT_TRUE(page_ready(shell));
  auto* view = WEBKIT_WEB_VIEW(shell.view().widget());
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view)));
  gtk_widget_grab_focus(GTK_WIDGET(view));
  // Ctrl with plus, minus and equals are the usual zoom shortcuts; they are sent straight to the
  // focused view.
  for (guint key : {GDK_KEY_plus, GDK_KEY_minus, GDK_KEY_equal}) {
    gtk_test_widget_send_key(GTK_WIDGET(view), key, GDK_CONTROL_MASK);
  }
  wait_until([] { return false; }, 300);
  // The zoom level is still unchanged at 1.0 after the keys and a 300 ms wait.
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0);
  EXPECT_EQ(eval(shell, "window.devicePixelRatio"), "1");
}

TEST(Window, CloseToTrayHidesAndTheTrayBringsItBack) {
  Shell shell(probe_options("close"));
  shell.setup_app();
  auto flag = shell.state().get<host::CloseToTray>();
  int exit_code = -1;
  {
    // Scoped, so destroying it at the end of the block gives up the watcher name and the shell
    // sees no tray host.
    test::TestTrayHost tray_host;
    ASSERT_TRUE(wait_until([&] { return shell.tray_host_present(); }));
    flag->on = true;
    shell.window().request_close();
    wait_until([] { return false; }, 100);
    // With a tray host present and the flag on, a close hides the window.
    EXPECT_EQ(shell.last_close_action(), host::CloseAction::hide);
    EXPECT_FALSE(shell.window().visible());
    shell.tray()->choose("show");
    EXPECT_TRUE(shell.window().visible());
  }
  // No tray host left: a hidden window could not come back, so it is minimised instead.
  ASSERT_TRUE(wait_until([&] { return !shell.tray_host_present(); }));
  shell.window().request_close();
  wait_until([] { return false; }, 100);
  // Without a tray host, the same close minimises instead; the window stays visible.
  EXPECT_EQ(shell.last_close_action(), host::CloseAction::iconify);
  EXPECT_TRUE(shell.window().visible());

  // Flag off again: the next close ends the loop with 0.
  flag->on = false;
  // The close must happen inside `run()` for the loop to end, hence a 50 ms timeout instead of a
  // direct call.
  g_timeout_add(50, [](gpointer data) {
    static_cast<Shell*>(data)->window().request_close();
    return G_SOURCE_REMOVE;
  }, &shell);
  exit_code = shell.run();
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(shell.last_close_action(), host::CloseAction::close);
}

TEST(Tray, ALeftClickShowsAndFocusesTheWindowHiddenOrBehind) {
  TrayHostWithItem tray;
  ASSERT_TRUE(tray.owned());
  auto options = probe_options("activate");
  // The test expects these exact bytes back in IconPixmap, together with the width and height
  // given here.
  options.tray_icon = TrayIcon{2, 1, {0xff, 0x10, 0x20, 0x30, 0x80, 0x01, 0x02, 0x03}};
  Shell shell(std::move(options));
  shell.setup_app();
  ASSERT_TRUE(tray.registered(shell));

  // What the tray host shows: identifier, title, tooltip and the icon's pixels.
  auto text = [&](const char* name) {
    auto v = tray.host.property(tray.bus, tray.path, name);
    std::string out = v ? g_variant_print(*v, FALSE) : "none";
    if (v) g_variant_unref(*v);
    return out;
  };
  EXPECT_EQ(text("Id"), "'main'");
  EXPECT_EQ(text("Title"), "'Larkspiral'");
  EXPECT_EQ(text("ToolTip"), "('', [], 'Larkspiral', '')");
  EXPECT_EQ(text("ItemIsMenu"), "false");
  EXPECT_EQ(text("IconPixmap"), "[(2, 1, [0xff, 0x10, 0x20, 0x30, 0x80, 0x01, 0x02, 0x03])]");

  // Hidden by a close request while close-to-tray is on.
  GtkWidget* window = GTK_WIDGET(shell.window().widget());
  shell.state().get<host::CloseToTray>()->on = true;
  shell.window().request_close();
  ASSERT_TRUE(wait_until([&] { return !shell.window().visible(); }));
  ASSERT_TRUE(tray.host.activate(tray.bus, tray.path));
  EXPECT_TRUE(wait_until([&] { return shell.window().visible(); }));
  EXPECT_TRUE(active(window));

  // Visible, with another window in front holding the focus.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(other), "other");
  gtk_widget_show(other);
  gtk_window_present(GTK_WINDOW(other));
  ASSERT_TRUE(active(other));
  ASSERT_TRUE(tray.host.activate(tray.bus, tray.path));
  EXPECT_TRUE(active(window));
  EXPECT_FALSE(gtk_window_is_active(GTK_WINDOW(other)));
  gtk_widget_destroy(other);
}

TEST(Tray, TheMenuCarriesItsLabelsAndItsItemsWork) {
  TrayHostWithItem tray;
  ASSERT_TRUE(tray.owned());
  Shell shell(probe_options("menu"));
  shell.setup_app();
  ASSERT_TRUE(tray.registered(shell));
  ASSERT_TRUE(page_ready(shell));
  const std::string menu = tray.menu_path();
  ASSERT_FALSE(menu.empty());
  using Entries = std::vector<std::pair<int, std::string>>;
  // Default labels; id 1 is the show entry and id 2 is quit.
  EXPECT_EQ(tray.host.menu(tray.bus, menu), (Entries{{1, "Larkspiral"}, {2, "Quit / Salir"}}));

  // Cut at 40 characters, a character beyond the Basic Multilingual Plane counting as one.
  const std::string show = std::string(39, 'a') + "\U0001F600bc";
  EXPECT_EQ(page_call(shell, "set_tray_labels",
                      nlohmann::json({{"show", show}, {"quit", "Salir\tya"}}).dump()),
            R"({"ok":true,"value":null})");
  EXPECT_EQ(tray.host.menu(tray.bus, menu),
            (Entries{{1, std::string(39, 'a') + "\U0001F600"}, {2, "Salir\tya"}}));

  // The show item brings a hidden window back; the quit item ends the loop with 0 whatever
  // close-to-tray holds.
  shell.state().get<host::CloseToTray>()->on = true;
  shell.window().request_close();
  ASSERT_TRUE(wait_until([&] { return !shell.window().visible(); }));
  ASSERT_TRUE(tray.host.click(tray.bus, menu, 1));
  EXPECT_TRUE(wait_until([&] { return shell.window().visible(); }));
  // Lives on the stack until `run()` returns, which outlasts the 50 ms timeout that uses it.
  struct Quit {
    TrayHostWithItem* tray;
    std::string menu;
  } quit{&tray, menu};
  g_timeout_add(50, [](gpointer data) -> gboolean {
    auto* q = static_cast<Quit*>(data);
    q->tray->host.click(q->tray->bus, q->menu, 2);
    return G_SOURCE_REMOVE;
  }, &quit);
  EXPECT_EQ(shell.run(), 0);
}

// Run as a child process: writes or reads one local-storage value with the given data folder.
static int storage_probe(const std::string& mode, const fs::path& folder) {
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
  // A stored string reads back JSON-quoted, so a match is exactly `"\"es_ES\""`.
  return value == "\"es_ES\"" ? 0 : 3;
}

TEST(WebView, LocalStorageSurvivesARestart) {
  const auto folder = temp_folder("restart");
  // Removed first so that the first read finds no stored value.
  fs::remove_all(folder);
  // The test re-runs its own binary as the child that writes or reads the value.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string base = "'" + self + "' --storage-probe ";
  // `std::system` returns a wait status, so exit code 3 appears as 3 << 8 = 768. Before any write,
  // the read fails with 3.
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
  // The two tokens are valid: 32 'T', and 128 characters ending in '-' and '_'.
  const std::string token32(32, 'T');
  const std::string token128 = std::string(126, 'a') + "-_";
  // Clearing an empty store succeeds, and loading from it yields null.
  EXPECT_EQ(host::session_clear(store).value, "null");
  EXPECT_EQ(host::session_load(store).value, "null");
  EXPECT_EQ(host::session_store(store, token32).value, "null");
  EXPECT_EQ(host::session_load(store).value, nlohmann::json(token32).dump());
  EXPECT_EQ(host::session_store(store, token128).value, "null");  // replaces the earlier one
  EXPECT_EQ(host::session_load(store).value, nlohmann::json(token128).dump());
  // The token with a trailing '.' is refused with "store_error", and the stored token stays as it
  // was.
  EXPECT_EQ(host::session_store(store, token32 + ".").value, "\"store_error\"");
  EXPECT_EQ(host::session_load(store).value, nlohmann::json(token128).dump());
  // A secret that breaks the rule reads as no token and stays in the store.
  ASSERT_EQ(store.write(std::string(20, 'x')), host::SecretStore::Status::ok);
  EXPECT_EQ(host::session_load(store).value, "null");
  EXPECT_EQ(store.read().secret, std::string(20, 'x'));
  EXPECT_EQ(host::session_clear(store).value, "null");
  // A second clear of the already empty store still succeeds.
  EXPECT_EQ(host::session_clear(store).value, "null");
  EXPECT_EQ(store.read().status, host::SecretStore::Status::not_found);
}

// The store's own entry written straight into one collection, as an older run or another copy of
// the program may have left it.
bool store_in(const char* collection, const std::string& secret) {
  // Two string attributes, `service` and `user`; the entry with a null name ends the list.
  static const SecretSchema schema = {
      "app.larkspiral.desktop.Credential",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  GError* error = nullptr;
  // The attribute pairs are variadic and end with a null pointer; "stale" is the item's label.
  const bool ok = secret_password_store_sync(&schema, collection, "stale", secret.c_str(), nullptr,
                                             &error, "service", "Larkspiral", "user", "session",
                                             nullptr);
  if (error) ADD_FAILURE() << error->message;
  g_clear_error(&error);
  return ok;
}

bool lock_collection(const char* alias) {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  SecretCollection* collection =
      service ? secret_collection_for_alias_sync(service, alias, SECRET_COLLECTION_NONE, nullptr,
                                                 &error)
              : nullptr;
  bool ok = false;
  if (collection) {
    // `secret_service_lock_sync` takes a list, so a single node on the stack makes a one-item
    // list.
    GList one{collection, nullptr, nullptr};
    // The call returns how many objects were locked, so success means at least one.
    ok = secret_service_lock_sync(service, &one, nullptr, nullptr, &error) > 0;
    g_object_unref(collection);
  }
  if (error) ADD_FAILURE() << error->message;
  g_clear_error(&error);
  if (service) g_object_unref(service);
  return ok;
}

TEST(SecretService, ALockedEntryInAnotherCollectionDoesNotHideTheToken) {
  if (std::getenv("LARK_SECRET_SERVICE_TEST") == nullptr) {
    GTEST_SKIP() << "needs the throw-away keyring of run-keyring-test.sh";
  }
  SecretServiceStore store;
  // Starts from an empty store, so only the two entries written below exist.
  ASSERT_EQ(host::session_clear(store).value, "null");
  // A stale entry in the default collection, locked; the valid token in the session collection.
  ASSERT_TRUE(store_in(SECRET_COLLECTION_DEFAULT, std::string(40, 'S')));
  const std::string token(48, 'T');
  ASSERT_TRUE(store_in(SECRET_COLLECTION_SESSION, token));
  ASSERT_TRUE(lock_collection("default"));
  // The locked stale entry in the default collection does not stop the load from returning the
  // session collection's token.
  EXPECT_EQ(host::session_load(store).value, nlohmann::json(token).dump());
}

int main(int argc, char** argv) {
  // Child mode for LocalStorageSurvivesARestart, with the mode and folder as arguments; exit code
  // 4 means no display.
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
