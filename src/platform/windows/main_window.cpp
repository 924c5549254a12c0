/*
 * A top-level window that hosts a web view's child window and keeps that child sized, shown and
 * focused with the frame. The constructor passes its Impl as the creation parameter; `proc` stores
 * it in the window's user data at WM_NCCREATE and reads it back for each later message, and
 * messages that come before that go straight to DefWindowProcW. WM_CLOSE asks `decide_close`
 * whether to destroy, hide or minimise, and WM_DESTROY clears the handles before calling
 * `on_closed`. For that reason each public method first checks `hwnd`, which is null once the
 * window is gone.
 */
#include "platform/main_window.hpp"

#include <windows.h>

#include <stdexcept>

#include "platform/windows/app_icon.hpp"
#include "platform/windows/child_window.hpp"
#include "windows_text/wide_text.hpp"

namespace lark::platform {

struct MainWindow::Impl {
  HWND hwnd = nullptr;
  HWND content = nullptr;  // the web view's child window
  HICON big_icon = nullptr, small_icon = nullptr;
  // The smallest outer size, frame included, worked out once from the content-area minimum and
  // handed out on each WM_GETMINMAXINFO.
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
          // With no `decide_close` the window closes. Returning 0 instead of calling
          // DefWindowProcW is what keeps "hide" and "iconify" from destroying the window anyway.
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
        // The content fills the client area; it is hidden while the window is minimised or
        // hidden, so the view can stop drawing.
        case WM_SIZE:
          if (self->content != nullptr) {
            // When the window is not minimised, the low and high words of lparam hold the new
            // client width and height: 0x02580320 gives 800 by 600.
            if (wparam == SIZE_MINIMIZED) {
              ShowWindow(self->content, SW_HIDE);
            } else {
              MoveWindow(self->content, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
              // The child's own WS_VISIBLE flag is read because IsWindowVisible would also report
              // the parent's state. After a restore from the minimised state the child is shown
              // again, without activation, as long as the frame itself is visible.
              const bool shown = (GetWindowLongW(self->content, GWL_STYLE) & WS_VISIBLE) != 0;
              if (!shown && IsWindowVisible(hwnd)) ShowWindow(self->content, SW_SHOWNA);
            }
          }
          break;
        case WM_SHOWWINDOW:
          // A zero lparam means a direct ShowWindow call on this window rather than a change of
          // its owner or a minimise. The child follows the frame, but stays hidden while the frame
          // is minimised.
          if (self->content != nullptr && lparam == 0) {
            ShowWindow(self->content, wparam && !IsIconic(hwnd) ? SW_SHOWNA : SW_HIDE);
          }
          break;
        case WM_MOVE:
          if (self->content != nullptr) SendMessageW(self->content, windows::kParentMovedMessage, 0, 0);
          break;
        // Activation focuses the window; the keyboard belongs to the page inside it.
        case WM_SETFOCUS:
          // Returning here skips the default focus handling. Without content, the frame keeps the
          // focus itself.
          if (self->content != nullptr) {
            SetFocus(self->content);
            return 0;
          }
          break;
        case WM_DESTROY:
          // The handles and the user data are cleared before `on_closed` runs, so later messages,
          // the public methods and the destructor all treat the window as gone.
          self->hwnd = nullptr;
          self->content = nullptr;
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
  // The frame is grown around a client rectangle; for example, an 800 by 600 content area becomes
  // 800 by 600 plus the borders and the caption.
  RECT rect{0, 0, width, height};
  AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

// The callbacks, icons and minimum size are stored before CreateWindowExW, because `proc` reads
// them from the messages sent during creation. The window starts hidden at a position chosen by
// the system, and a failed creation throws with the system's error text.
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
  // WM_SETICON does not hand ownership of the icons to the window; the destructor frees them.
  if (impl_->big_icon) SendMessageW(impl_->hwnd, WM_SETICON, ICON_BIG, (LPARAM)impl_->big_icon);
  if (impl_->small_icon)
    SendMessageW(impl_->hwnd, WM_SETICON, ICON_SMALL, (LPARAM)impl_->small_icon);
  set_content(web_view_widget);
}

// Does nothing before the window exists, after it has been destroyed, or for a null widget. The
// child fills the client area and is shown only under the same rule as in WM_SIZE and
// WM_SHOWWINDOW.
void MainWindow::set_content(void* web_view_widget) {
  if (impl_->hwnd == nullptr || web_view_widget == nullptr) return;
  impl_->content = static_cast<HWND>(web_view_widget);
  if (GetParent(impl_->content) != impl_->hwnd) SetParent(impl_->content, impl_->hwnd);
  RECT client{};
  GetClientRect(impl_->hwnd, &client);
  MoveWindow(impl_->content, 0, 0, client.right, client.bottom, TRUE);
  if (IsWindowVisible(impl_->hwnd) && !IsIconic(impl_->hwnd)) ShowWindow(impl_->content, SW_SHOWNA);
}

// `on_closed` is dropped first, so that destroying the window from here does not call back into
// the owner. The icons are freed only once the window no longer uses them.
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

// A window that is both hidden and minimised needs SW_SHOW and then SW_RESTORE. The system may
// refuse SetForegroundWindow; SetFocus passes the keyboard on to the content through WM_SETFOCUS.
void MainWindow::show_main_window() {
  if (!impl_->hwnd) return;
  ShowWindow(impl_->hwnd, SW_SHOW);
  if (IsIconic(impl_->hwnd)) ShowWindow(impl_->hwnd, SW_RESTORE);
  SetForegroundWindow(impl_->hwnd);
  SetFocus(impl_->hwnd);
}

// The message is sent synchronously and goes through `decide_close` like a click on the close
// button, so the window may already be destroyed when this returns.
void MainWindow::request_close() {
  if (impl_->hwnd) SendMessageW(impl_->hwnd, WM_CLOSE, 0, 0);
}

bool MainWindow::visible() const { return impl_->hwnd && IsWindowVisible(impl_->hwnd); }

bool MainWindow::iconified() const { return impl_->hwnd && IsIconic(impl_->hwnd); }

// The native window handle, or null once the window has been destroyed.
void* MainWindow::widget() const { return impl_->hwnd; }

}  // namespace lark::platform
