#include "platform/main_loop.hpp"

#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace lark::platform {
namespace {

constexpr UINT kRunPosted = WM_APP + 1;
constexpr UINT kQuit = WM_APP + 2;

// Work from other threads waits here until the main thread's hidden window drains it. A window,
// not a thread message, so that work still runs while a menu or a window move runs its own loop.
struct Loop {
  std::mutex mutex;
  std::deque<std::function<void()>> queue;
  HWND window = nullptr;
  std::atomic<int> running{0};
};

Loop& loop() {
  static Loop* instance = new Loop;  // lives until the process ends; posts may come late
  return *instance;
}

void drain() {
  for (;;) {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(loop().mutex);
      batch.swap(loop().queue);
    }
    if (batch.empty()) return;
    for (auto& work : batch) work();
  }
}

LRESULT CALLBACK loop_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunPosted) {
    drain();
    return 0;
  }
  if (message == kQuit) {
    if (loop().running.load() > 0) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Made on the main thread: the first call of `run_main_loop` or of the window's constructor.
HWND loop_window() {
  auto& l = loop();
  {
    std::lock_guard lock(l.mutex);
    if (l.window != nullptr) return l.window;
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = loop_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"LarkspiralMainLoop";
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
  std::lock_guard lock(l.mutex);
  l.window = window;
  // Work posted before the window existed.
  if (!l.queue.empty()) PostMessageW(window, kRunPosted, 0, 0);
  return window;
}

}  // namespace

void post_to_main(std::function<void()> work) {
  HWND window;
  {
    std::lock_guard lock(loop().mutex);
    loop().queue.push_back(std::move(work));
    window = loop().window;
  }
  if (window != nullptr) PostMessageW(window, kRunPosted, 0, 0);
}

void run_main_loop() {
  loop_window();
  loop().running.fetch_add(1);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  loop().running.fetch_sub(1);
}

void quit_main_loop() {
  // Through the main thread's window: the quit message belongs to the loop's own thread.
  if (loop().running.load() > 0) PostMessageW(loop_window(), kQuit, 0, 0);
}

}  // namespace lark::platform
