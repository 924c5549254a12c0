#include "platform/tray.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/app_icon.hpp"
#include "platform/windows/tray_message.hpp"
#include "windows_text/wide_text.hpp"

namespace lark::platform {
namespace {

constexpr UINT kTrayCallback = windows::kTrayCallbackMessage;
constexpr UINT kIconId = 1;
constexpr UINT kShowItem = windows::kTrayShowItem;
constexpr UINT kQuitItem = windows::kTrayQuitItem;

}  // namespace

struct Tray::Impl {
  Handlers handlers;
  HWND hwnd = nullptr;  // receives the icon's and the menu's messages
  HMENU menu = nullptr;
  HICON icon = nullptr;
  UINT taskbar_created = 0;

  // The item identifiers are compared byte for byte; anything else does nothing.
  void on_menu_event(const std::string& id) {
    if (id == "show") {
      if (handlers.on_show) handlers.on_show();
    } else if (id == "quit") {
      if (handlers.on_quit) handlers.on_quit();
    }
  }

  NOTIFYICONDATAW icon_data() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = hwnd;
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_TIP | (icon ? NIF_ICON : 0u);
    data.uCallbackMessage = kTrayCallback;
    data.hIcon = icon;
    wcscpy(data.szTip, L"Larkspiral");
    return data;
  }

  bool add_icon() {
    auto data = icon_data();
    return Shell_NotifyIconW(NIM_ADD, &data);
  }

  // The shell's default: the menu opens on a right click, at the pointer.
  void open_menu() {
    POINT at{};
    GetCursorPos(&at);
    SetForegroundWindow(hwnd);  // so the menu closes when the user clicks elsewhere
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr);
    PostMessageW(hwnd, WM_NULL, 0, 0);
  }

  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
    if (message == kTrayCallback) {
      // Only a left click on release shows the window; a press, a double click, the other
      // buttons and pointer moves do not.
      switch (LOWORD(lparam)) {
        case WM_LBUTTONUP:
          if (self->handlers.on_activate) self->handlers.on_activate();
          break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
          self->open_menu();
          break;
        default:
          break;
      }
      return 0;
    }
    if (message == WM_COMMAND && HIWORD(wparam) == 0) {
      if (LOWORD(wparam) == kShowItem) self->on_menu_event("show");
      if (LOWORD(wparam) == kQuitItem) self->on_menu_event("quit");
      return 0;
    }
    // The notification area was made anew (the shell restarted): show the icon again.
    if (self->taskbar_created != 0 && message == self->taskbar_created) {
      self->add_icon();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  void set_item_text(UINT item, const std::string& text) {
    const std::wstring wide = windows::to_wide(text);
    ModifyMenuW(menu, item, MF_BYCOMMAND | MF_STRING, item, wide.c_str());
  }

  std::string item_text(UINT item) const {
    wchar_t buffer[512] = {};
    const int n = GetMenuStringW(menu, item, buffer, 512, MF_BYCOMMAND);
    return windows::to_utf8(std::wstring_view(buffer, n > 0 ? n : 0));
  }
};

Tray::Tray(const std::string& show_text, const std::string& quit_text,
           std::optional<TrayIcon> /*icon*/, Handlers handlers)
    : impl_(std::make_unique<Impl>()) {
  auto& d = *impl_;
  d.handlers = std::move(handlers);
  const std::wstring show = windows::to_wide(show_text), quit = windows::to_wide(quit_text);
  d.menu = CreatePopupMenu();
  if (d.menu == nullptr) throw TrayError("cannot create the tray menu");
  if (!AppendMenuW(d.menu, MF_STRING, kShowItem, show.c_str())) {
    throw TrayError("cannot create the menu item show");
  }
  if (!AppendMenuW(d.menu, MF_STRING, kQuitItem, quit.c_str())) {
    throw TrayError("cannot create the menu item quit");
  }
  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &Impl::proc;
  wc.hInstance = module;
  wc.lpszClassName = L"LarkspiralTray";
  RegisterClassExW(&wc);
  // A hidden top-level window: the popup menu needs one that can take the foreground.
  d.hwnd = CreateWindowExW(0, wc.lpszClassName, L"Larkspiral tray", WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, module, &d);
  if (d.hwnd == nullptr) {
    DestroyMenu(d.menu);
    throw TrayError("cannot create the tray icon's window");
  }
  d.taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  // The default window icon: the program file's icon at the notification area's size.
  d.icon = windows::load_app_icon(SM_CXSMICON, SM_CYSMICON);
  if (!d.add_icon()) {
    DestroyWindow(d.hwnd);
    DestroyMenu(d.menu);
    if (d.icon) DestroyIcon(d.icon);
    throw TrayError("cannot create the tray icon");
  }
}

Tray::~Tray() {
  auto data = impl_->icon_data();
  Shell_NotifyIconW(NIM_DELETE, &data);
  DestroyWindow(impl_->hwnd);
  DestroyMenu(impl_->menu);
  if (impl_->icon) DestroyIcon(impl_->icon);
}

void Tray::set_show_text(const std::string& text) { impl_->set_item_text(kShowItem, text); }
void Tray::set_quit_text(const std::string& text) { impl_->set_item_text(kQuitItem, text); }
void Tray::choose(const std::string& item_id) { impl_->on_menu_event(item_id); }
std::string Tray::show_text() const { return impl_->item_text(kShowItem); }
std::string Tray::quit_text() const { return impl_->item_text(kQuitItem); }

// The notification area is part of every Windows desktop.
TrayHostWatch::TrayHostWatch() {
  state_->present = true;
  state_->known = true;
}
TrayHostWatch::~TrayHostWatch() = default;

void TrayHostWatch::when_known(std::function<void(bool present)> then) { then(state_->present); }

}  // namespace lark::platform
