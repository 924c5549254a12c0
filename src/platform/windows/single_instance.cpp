// The session's one instance on Windows: a named mutex in the session's namespace marks it, and a
// message-only window of the first start takes the registered show message. A later start finds
// the mutex, lets the first take the foreground and sends it the message.
#include "platform/single_instance.hpp"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <iostream>

#include "host/shell_state.hpp"
#include "windows_text/wide_text.hpp"

namespace lark::platform {
namespace {

// What the first start's window answers, so a window of another program is never taken for it.
constexpr LRESULT kShown = 0x4c41524b;  // "LARK"
// How long a later start waits for the first one's window: it may still be starting.
constexpr auto kGiveUpAfter = std::chrono::seconds(30);
constexpr UINT kAnswerTimeoutMs = 10000;

std::wstring mutex_name(const std::string& identifier) {
  return L"Local\\" + windows::to_wide(identifier);
}
std::wstring class_name(const std::string& identifier) {
  return windows::to_wide(identifier) + L".instance";
}
UINT show_message(const std::string& identifier) {
  return RegisterWindowMessageW((windows::to_wide(identifier) + L".show").c_str());
}

}  // namespace

struct SingleInstance::Impl {
  std::string identifier;
  HANDLE mutex = nullptr;  // null: the program runs without the check
  HWND window = nullptr;
  UINT message = 0;
  std::atomic<bool> released{false};  // read by the window, written by a restart's thread
  ShowRequest show;
  bool pending = false;

  ~Impl() {
    if (window != nullptr) DestroyWindow(window);
    if (mutex != nullptr) CloseHandle(mutex);
  }

  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && message == self->message && message != 0) {
      // Given up for a restart: the later start must look for the new program instead.
      if (self->released) return 0;
      if (self->show) {
        self->show({});
      } else {
        self->pending = true;
      }
      return kShown;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  bool make_window() {
    const std::wstring name = class_name(identifier);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Impl::proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name.c_str();
    RegisterClassExW(&wc);  // fails harmlessly when registered before
    window = CreateWindowExW(0, name.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             wc.hInstance, this);
    return window != nullptr;
  }
};

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SingleInstance::~SingleInstance() = default;

void SingleInstance::serve(ShowRequest show) {
  impl_->show = std::move(show);
  if (impl_->pending && impl_->show) {
    impl_->pending = false;
    impl_->show({});
  }
}

void SingleInstance::release() {
  if (impl_->mutex == nullptr) return;
  impl_->released = true;
  CloseHandle(impl_->mutex);
  impl_->mutex = nullptr;
}

void SingleInstance::reclaim() {
  if (!impl_->released) return;
  impl_->mutex = CreateMutexW(nullptr, FALSE, mutex_name(impl_->identifier).c_str());
  impl_->released = false;
}

InstanceClaim claim_single_instance(const std::string& identifier,
                                    const std::vector<std::string>& args) {
  auto impl = std::make_unique<SingleInstance::Impl>();
  impl->identifier = identifier;
  impl->message = show_message(identifier);
  const std::wstring name = mutex_name(identifier);
  const std::wstring window_class = class_name(identifier);
  const bool show_running = !host::launched_minimized(args);
  const auto give_up = std::chrono::steady_clock::now() + kGiveUpAfter;
  std::string error = "its window was not found";

  while (std::chrono::steady_clock::now() < give_up) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD created = GetLastError();
    if (mutex == nullptr) {
      std::cerr << "warning: cannot make sure Larkspiral runs only once in this session ("
                << windows::system_error_text(created) << "); starting anyway" << std::endl;
      return InstanceClaim{std::make_unique<SingleInstance>(std::move(impl)), 0};
    }
    if (created != ERROR_ALREADY_EXISTS) {
      impl->mutex = mutex;
      if (!impl->make_window()) {
        std::cerr << "warning: a later start cannot reach this program ("
                  << windows::system_error_text(GetLastError()) << ")" << std::endl;
      }
      return InstanceClaim{std::make_unique<SingleInstance>(std::move(impl)), 0};
    }
    if (!show_running) {
      CloseHandle(mutex);
      std::cerr << "Larkspiral is already running in this session; a minimized start leaves it "
                   "as it is"
                << std::endl;
      return InstanceClaim{nullptr, 0};
    }
    for (HWND found = FindWindowExW(HWND_MESSAGE, nullptr, window_class.c_str(), nullptr);
         found != nullptr;
         found = FindWindowExW(HWND_MESSAGE, found, window_class.c_str(), nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(found, &owner);
      // This start came from the user, so it may hand the foreground on to the running one.
      AllowSetForegroundWindow(owner);
      DWORD_PTR answer = 0;
      if (SendMessageTimeoutW(found, impl->message, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                              &answer) == 0) {
        error = "its window did not answer: " + windows::system_error_text(GetLastError());
      } else if (answer == static_cast<DWORD_PTR>(kShown)) {
        CloseHandle(mutex);
        std::cerr << "Larkspiral is already running in this session; its window was brought to "
                     "the front"
                  << std::endl;
        return InstanceClaim{nullptr, 0};
      }
    }
    // Still starting (no window yet), or ended meanwhile: then the mutex goes with it.
    CloseHandle(mutex);
    Sleep(100);
  }
  std::cerr << "Larkspiral is already running in this session but did not answer: " << error
            << std::endl;
  return InstanceClaim{nullptr, 1};
}

}  // namespace lark::platform
