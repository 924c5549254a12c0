#include "platform/main_window.hpp"

#include <windows.h>

#include <stdexcept>

#include "platform/windows/app_icon.hpp"
#include "windows_text/wide_text.hpp"

namespace lark::platform {

struct MainWindow::Impl {
  HWND hwnd = nullptr;
  HICON big_icon = nullptr, small_icon = nullptr;
  SIZE min_frame{};
  std::function<host::CloseAction()> decide_close;
  std::function<void()> on_closed;

  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr) {
      switch (message) {
        case WM_GETMINMAXINFO: {
          auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
          info->ptMinTrackSize.x = self->min_frame.cx;
          info->ptMinTrackSize.y = self->min_frame.cy;
          return 0;
        }
        case WM_CLOSE:
          switch (self->decide_close ? self->decide_close() : host::CloseAction::close) {
            case host::CloseAction::close:
              DestroyWindow(hwnd);
              break;
            case host::CloseAction::hide:
              ShowWindow(hwnd, SW_HIDE);
              break;
            case host::CloseAction::iconify:
              ShowWindow(hwnd, SW_MINIMIZE);
              break;
          }
          return 0;
        case WM_DESTROY:
          self->hwnd = nullptr;
          SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
          if (self->on_closed) self->on_closed();
          return 0;
        default:
          break;
      }
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
};

namespace {

// The sizes are the content area's; the frame is added around them.
SIZE frame_size(int width, int height) {
  RECT rect{0, 0, width, height};
  AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

MainWindow::MainWindow(const WindowSettings& settings, void* web_view_widget,
                       std::function<host::CloseAction()> decide_close,
                       std::function<void()> on_closed)
    : impl_(std::make_unique<Impl>()), label_(settings.label) {
  impl_->decide_close = std::move(decide_close);
  impl_->on_closed = std::move(on_closed);
  impl_->big_icon = windows::load_app_icon(SM_CXICON, SM_CYICON);
  impl_->small_icon = windows::load_app_icon(SM_CXSMICON, SM_CYSMICON);
  impl_->min_frame = frame_size(settings.min_width, settings.min_height);

  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &Impl::proc;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"LarkspiralWindow";
  RegisterClassExW(&wc);  // fails harmlessly when a window of this class was made before

  const SIZE frame = frame_size(settings.width, settings.height);
  const std::wstring title = windows::to_wide(settings.title);
  impl_->hwnd = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, frame.cx, frame.cy, nullptr, nullptr,
                                module, impl_.get());
  if (impl_->hwnd == nullptr) {
    throw std::runtime_error("cannot create the window: " +
                             windows::system_error_text(GetLastError()));
  }
  if (impl_->big_icon) SendMessageW(impl_->hwnd, WM_SETICON, ICON_BIG, (LPARAM)impl_->big_icon);
  if (impl_->small_icon)
    SendMessageW(impl_->hwnd, WM_SETICON, ICON_SMALL, (LPARAM)impl_->small_icon);
  if (web_view_widget != nullptr) {
    SetParent(static_cast<HWND>(web_view_widget), impl_->hwnd);
  }
}

MainWindow::~MainWindow() {
  if (impl_->hwnd) {
    impl_->on_closed = nullptr;
    DestroyWindow(impl_->hwnd);
  }
  if (impl_->big_icon) DestroyIcon(impl_->big_icon);
  if (impl_->small_icon) DestroyIcon(impl_->small_icon);
}

void MainWindow::show() {
  if (impl_->hwnd) ShowWindow(impl_->hwnd, SW_SHOW);
}

void MainWindow::hide() {
  if (impl_->hwnd) ShowWindow(impl_->hwnd, SW_HIDE);
}

void MainWindow::show_minimized() {
  if (impl_->hwnd) ShowWindow(impl_->hwnd, SW_SHOWMINNOACTIVE);
}

void MainWindow::show_main_window() {
  if (!impl_->hwnd) return;
  ShowWindow(impl_->hwnd, SW_SHOW);
  if (IsIconic(impl_->hwnd)) ShowWindow(impl_->hwnd, SW_RESTORE);
  SetForegroundWindow(impl_->hwnd);
  SetFocus(impl_->hwnd);
}

void MainWindow::request_close() {
  if (impl_->hwnd) SendMessageW(impl_->hwnd, WM_CLOSE, 0, 0);
}

bool MainWindow::visible() const { return impl_->hwnd && IsWindowVisible(impl_->hwnd); }

bool MainWindow::iconified() const { return impl_->hwnd && IsIconic(impl_->hwnd); }

void* MainWindow::widget() const { return impl_->hwnd; }

}  // namespace lark::platform
