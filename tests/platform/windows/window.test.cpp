// The Win32 window "main", the notification-area icon and the main loop, driven through window
// messages as the system sends them (run under Wine with a display).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/shell_state.hpp"
#include "platform/main_loop.hpp"
#include "platform/main_window.hpp"
#include "platform/tray.hpp"
#include "platform/windows/tray_message.hpp"
#include "windows_text/wide_text.hpp"

#include <windows.h>

using namespace lark;
using namespace lark::platform;

namespace {

// Handles every message that is waiting, as the loop would.
void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// One window and one tray for all tests: making a notification-area icon under Wine takes seconds.
struct Fixture {
  host::CloseToTray flag;
  bool closed = false;
  int quits = 0;
  MainWindow window{WindowSettings{}, nullptr,
                    [this] { return host::handle_close_request(&flag, true); },
                    [this] { closed = true; }};
  Tray tray{"Larkspiral", "Quit / Salir", std::nullopt,
            Tray::Handlers{[this] { window.show_main_window(); }, [this] { ++quits; },
                           [this] { window.show_main_window(); }}};

  HWND hwnd() const { return static_cast<HWND>(window.widget()); }
  static Fixture& shared() {
    static Fixture* instance = new Fixture;
    instance->flag.on = false;
    instance->quits = 0;
    return *instance;
  }
  static HWND tray_window() { return FindWindowW(L"LarkspiralTray", nullptr); }
  static void click(UINT mouse_message) {
    SendMessageW(tray_window(), windows::kTrayCallbackMessage, 1, mouse_message);
    pump();
  }
};

}  // namespace

TEST(MainWindow, TitleSizesAndIcon) {
  Fixture& f = Fixture::shared();
  f.window.show();
  pump();
  wchar_t title[64] = {};
  GetWindowTextW(f.hwnd(), title, 64);
  EXPECT_STREQ(title, L"Larkspiral");
  RECT client{};
  GetClientRect(f.hwnd(), &client);
  EXPECT_EQ(client.right - client.left, 1180);
  EXPECT_EQ(client.bottom - client.top, 760);
  // The smallest frame the user can drag to holds a content area of 960 x 620.
  MINMAXINFO limits{};
  SendMessageW(f.hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  RECT frame{0, 0, 960, 620};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(limits.ptMinTrackSize.x, frame.right - frame.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, frame.bottom - frame.top);
  // The program file's icon group 32512 is the window's icon.
  EXPECT_NE(SendMessageW(f.hwnd(), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_TRUE(IsWindowVisible(f.hwnd()));
}

TEST(Tray, OnlyALeftClickOnReleaseShowsTheWindow) {
  Fixture& f = Fixture::shared();
  f.window.show();
  ShowWindow(f.hwnd(), SW_MINIMIZE);
  pump();
  ASSERT_TRUE(f.window.iconified());
  for (UINT other : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_MBUTTONUP, WM_MOUSEMOVE}) {
    f.click(other);
    EXPECT_TRUE(f.window.iconified()) << other;
  }
  f.click(WM_LBUTTONUP);
  EXPECT_FALSE(f.window.iconified());
  EXPECT_TRUE(f.window.visible());
  EXPECT_EQ(f.quits, 0);
}

TEST(Tray, MenuItemsShowAndQuitAndTakeNewLabels) {
  Fixture& f = Fixture::shared();
  f.window.hide();
  pump();
  EXPECT_EQ(f.tray.show_text(), "Larkspiral");
  EXPECT_EQ(f.tray.quit_text(), "Quit / Salir");

  SendMessageW(Fixture::tray_window(), WM_COMMAND, MAKEWPARAM(windows::kTrayShowItem, 0), 0);
  pump();
  EXPECT_TRUE(f.window.visible());
  SendMessageW(Fixture::tray_window(), WM_COMMAND, MAKEWPARAM(windows::kTrayQuitItem, 0), 0);
  EXPECT_EQ(f.quits, 1);

  // 41 characters, one of them outside the Basic Multilingual Plane: the first 40 are kept.
  const std::string long_label = "\xF0\x9F\x98\x80" + std::string(40, 'x');
  host::apply_tray_labels(f.tray, long_label, "Salir\tya");
  EXPECT_EQ(f.tray.show_text(), "\xF0\x9F\x98\x80" + std::string(39, 'x'));
  EXPECT_EQ(f.tray.quit_text(), "Salir\tya");
  host::apply_tray_labels(f.tray, "Mostrar Larkspiral", "");
  EXPECT_EQ(f.tray.show_text(), "Mostrar Larkspiral");
  EXPECT_EQ(f.tray.quit_text(), "");
}

// Last: it closes the shared window for good.
TEST(CloseToTray, CloseHidesWhileOnElseCloses) {
  Fixture& f = Fixture::shared();
  f.window.show();
  f.flag.on = true;
  SendMessageW(f.hwnd(), WM_CLOSE, 0, 0);
  pump();
  EXPECT_FALSE(f.closed);
  EXPECT_FALSE(f.window.visible());
  ASSERT_TRUE(IsWindow(f.hwnd()));

  // A left click on release brings it back, restored and focused.
  f.click(WM_LBUTTONUP);
  EXPECT_TRUE(f.window.visible());
  EXPECT_FALSE(f.window.iconified());
  EXPECT_EQ(GetForegroundWindow(), f.hwnd());

  f.flag.on = false;
  SendMessageW(f.hwnd(), WM_CLOSE, 0, 0);
  pump();
  EXPECT_TRUE(f.closed);
  EXPECT_EQ(f.window.widget(), nullptr);
}

TEST(MainLoop, RunsPostedWorkOnItsThreadUntilQuit) {
  const DWORD main_thread = GetCurrentThreadId();
  std::atomic<int> ran{0};
  std::atomic<bool> on_main{true};
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      post_to_main([&] {
        if (GetCurrentThreadId() != main_thread) on_main = false;
        ++ran;
      });
    }
    post_to_main([] { quit_main_loop(); });
  });
  run_main_loop();
  worker.join();
  EXPECT_EQ(ran.load(), 100);
  EXPECT_TRUE(on_main.load());
}
