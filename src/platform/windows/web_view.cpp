// The web view on Windows: WebView2, started through our own loader, inside a child window of
// window "main". Creating it finishes later, through the runtime's callbacks on the main thread;
// calls that arrive before it is ready wait and run in order, and a failure on the way ends
// start-up through the view's failure report.
#include "platform/web_view.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <deque>
#include <iostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "config/own_origin.hpp"
#include "platform/main_loop.hpp"
#include "platform/windows/child_window.hpp"
#include "platform/windows/com_ref.hpp"
#include "platform/windows/webview2.hpp"
#include "platform/windows/webview2_host.hpp"
#include "platform/windows/webview2_loader.hpp"
#include "windows_text/wide_text.hpp"

namespace lark::platform {
namespace {

using namespace webview2;
using windows::Callback;
using windows::ComRef;

using EnvironmentCompleted = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                      HRESULT, ICoreWebView2Environment*>;
using ControllerCompleted = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     HRESULT, ICoreWebView2Controller*>;
using ScriptAdded =
    Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using ScriptRun = Callback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using MessageReceived = Callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                 ICoreWebView2WebMessageReceivedEventArgs*>;
using ResourceRequested = Callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                   ICoreWebView2WebResourceRequestedEventArgs*>;

// Every WebView constructor registers this window class again; the second and later registrations
// fail, and the class already registered is used.
constexpr wchar_t kContainerClass[] = L"LarkspiralWebView";

// Formats a failure code for messages. The HRESULT is cast to unsigned so that a negative code
// prints as eight hex digits, such as 0x80070005. The system's text for the same number follows
// after a space.
std::string hresult_text(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return std::string(code) + " " + windows::system_error_text(static_cast<unsigned long>(hr));
}

// Gives the reason phrase sent with a served response. Any status other than 200 or 404, such as
// 500, gets an empty phrase.
const char* reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    default:
      return "";
  }
}

}  // namespace

// Both values pass through JSON so that they land in the script as quoted, escaped string
// literals. For example, a key a"b becomes "a\"b" and cannot end the literal early. The marker is
// non-writable and non-configurable, and the object holding the key and post is frozen, so page
// script cannot alter them.
std::string host_user_script(std::string_view invoke_key) {
  const std::string key = nlohmann::json(std::string(invoke_key)).dump();
  const std::string origin = nlohmann::json(std::string(config::kOwnOrigin)).dump();
  // The runtime runs it in every document and frame of any origin: only the top page of the own
  // origin gets the marker and the key.
  return "(function(){"
         "if(window.top!==window||location.origin!==" +
         origin +
         ")return;"
         "Object.defineProperty(window,'__LARK_INSIDE_HOST__',"
         "{value:true,writable:false,configurable:false});"
         "var channel=window.chrome.webview;"
         "window.__LARK_IPC__=Object.freeze({key:" +
         key + ",post:function(text){channel.postMessage(text);}});"
         "})();";
}

// Below the local application-data folder, named by the identifier; the cache lives inside it.
WebViewOptions default_web_view_folders(WebViewOptions options) {
  // A data folder chosen by the caller is returned untouched, even when its cache folder is empty.
  if (!options.data_dir.empty()) return options;
  PWSTR path = nullptr;
  // The current user's local application-data folder; its text is allocated by the system and
  // freed below.
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
  if (SUCCEEDED(hr) && path != nullptr) {
    // The cache folder defaults to the data folder only when the caller left it empty.
    options.data_dir = std::filesystem::path(path) / std::string(kAppIdentifier);
    if (options.cache_dir.empty()) options.cache_dir = options.data_dir;
  } else {
    // data_dir stays empty here, and the constructor turns that into a null folder, so the runtime
    // picks its own.
    std::cerr << "failed to resolve the app local data directory, the webview falls back to its "
                 "default data directory: "
              << hresult_text(hr) << std::endl;
  }
  // Freed on both paths, because the folder call may return memory even when it fails. Freeing
  // null does nothing.
  CoTaskMemFree(path);
  return options;
}

namespace {

// Everything the runtime's callbacks reach; they hold it weakly, so a callback that arrives after
// the view is gone does nothing.
struct ViewState {
  // Kept for the life of the view: later callbacks read the failure report, assets, key and
  // setting flags from it.
  WebViewOptions options;
  WebView::MessageHandler on_message;
  // The child window the view lives in. It becomes null once WM_DESTROY has run, so place() and
  // the show check stop touching it.
  HWND container = nullptr;
  // Dropped last by the Impl destructor, after every runtime object it made.
  std::unique_ptr<windows::WebView2Runtime> runtime;
  ComRef<ICoreWebView2Environment> environment;
  ComRef<ICoreWebView2Controller> controller;
  ComRef<ICoreWebView2> view;
  // Set only when the host script is registered. Until then, and while failed is unset, work
  // collects in waiting.
  bool ready = false;
  // Set by the first failure or by teardown, and never cleared.
  bool failed = false;
  std::deque<std::function<void()>> waiting;
  // The last URL asked for. uri() answers with it until the view exists, and whenever the view
  // cannot report its source.
  std::string requested_url;

  // Only the first failure is reported, so on_start_failure runs at most once. Queued work is
  // discarded because it could never run.
  void fail(std::string description) {
    if (failed) return;
    failed = true;
    waiting.clear();
    if (options.on_start_failure) options.on_start_failure(std::move(description));
  }

  // Turns a failed step into the failure report and returns whether the caller may go on. For
  // example, step "reading the settings" failing gives "the web view could not start: reading the
  // settings failed (<code> <system text>)".
  bool check(HRESULT hr, const char* step) {
    if (SUCCEEDED(hr)) return true;
    fail(std::string("the web view could not start: ") + step + " failed (" + hresult_text(hr) +
         ")");
    return false;
  }

  // Runs work now once the view is ready and queues it in call order before that. After a failure
  // it drops the work for good.
  void when_ready(std::function<void()> work) {
    if (failed) return;
    if (ready) {
      work();
    } else {
      waiting.push_back(std::move(work));
    }
  }

  // Fits the view to the container's client area. That rectangle starts at 0,0, so an 800 by 600
  // container gives bounds from 0,0 to 800,600. Nothing happens before on_controller has stored
  // the controller.
  void place() {
    if (!controller || container == nullptr) return;
    RECT bounds{};
    GetClientRect(container, &bounds);
    controller->put_Bounds(bounds);
  }

  void show(bool visible) {
    if (controller) controller->put_IsVisible(visible ? TRUE : FALSE);
  }

  static LRESULT CALLBACK container_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE carries the ViewState pointer passed to CreateWindowExW. Storing it here lets
    // later messages find the state, while earlier ones find none and go straight to the default
    // procedure.
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ViewState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr) {
      switch (message) {
        case WM_SIZE:
          self->place();
          return 0;
        case WM_SHOWWINDOW:
          // The view follows the container's visibility, and the message still reaches the default
          // procedure afterwards.
          self->show(wparam != 0);
          break;
        case WM_SETFOCUS:
          // Focus given to the container is handed on to the view's own windows.
          if (self->controller) self->controller->MoveFocus(kFocusProgrammatic);
          return 0;
        case windows::kParentMovedMessage:
          // Moves of the parent window are passed on to the view.
          if (self->controller) self->controller->NotifyParentWindowPositionChanged();
          return 0;
        case WM_DESTROY:
          // The view's own windows live inside this one; it goes with them.
          if (self->controller) self->controller->Close();
          // With the pointer cleared, later messages to this window skip the state, and a null
          // container stops place() from using a dead handle.
          self->container = nullptr;
          SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
          break;
        default:
          break;
      }
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  // The runtime has made the environment: make the controller in our child window.
  static HRESULT on_environment(const std::weak_ptr<ViewState>& weak, HRESULT result,
                                ICoreWebView2Environment* environment) {
    auto self = weak.lock();
    // A callback after teardown or after an earlier failure does nothing. S_OK is always returned,
    // because failures travel through fail() and not back to the runtime.
    if (!self || self->failed) return S_OK;
    // A success code that comes with no environment counts as E_POINTER.
    if (!self->check(FAILED(result) ? result : (environment ? S_OK : E_POINTER),
                     "creating the environment")) {
      return S_OK;
    }
    // Under COM rules the pointer is only lent for this call, so the state takes its own reference
    // before keeping it.
    environment->AddRef();
    self->environment = ComRef<ICoreWebView2Environment>::adopt(environment);
    auto handler = ControllerCompleted::make(
        [weak](HRESULT hr, ICoreWebView2Controller* controller) {
          return on_controller(weak, hr, controller);
        });
    // If even the request fails, start-up ends here; otherwise on_controller continues the chain.
    self->check(self->environment->CreateCoreWebView2Controller(self->container, handler.get()),
                "asking for the controller");
    return S_OK;
  }

  // The controller exists: settings, the page channel, the embedded files, the host script; the
  // view is ready once the script is in place, before anything is navigated.
  static HRESULT on_controller(const std::weak_ptr<ViewState>& weak, HRESULT result,
                               ICoreWebView2Controller* controller) {
    auto self = weak.lock();
    if (!self || self->failed) return S_OK;
    if (!self->check(FAILED(result) ? result : (controller ? S_OK : E_POINTER),
                     "creating the controller")) {
      return S_OK;
    }
    controller->AddRef();
    self->controller = ComRef<ICoreWebView2Controller>::adopt(controller);
    // A failing call and a success that yields no view both stop the chain.
    if (!self->check(self->controller->get_CoreWebView2(self->view.put()), "reaching the view") ||
        !self->check(self->view ? S_OK : E_POINTER, "reaching the view")) {
      return S_OK;
    }
    self->place();
    // The view starts visible only if the container already is; WM_SHOWWINDOW keeps the two in
    // step afterwards.
    self->show(self->container != nullptr && IsWindowVisible(self->container));

    ComRef<ICoreWebView2Settings> settings;
    if (!self->check(self->view->get_Settings(settings.put()), "reading the settings") ||
        !self->check(settings ? S_OK : E_POINTER, "reading the settings")) {
      return S_OK;
    }
    // One option governs both the developer tools and the default context menus.
    const BOOL tools = self->options.developer_tools ? TRUE : FALSE;
    if (!self->check(settings->put_IsStatusBarEnabled(FALSE), "turning the status bar off") ||
        !self->check(settings->put_AreDevToolsEnabled(tools), "setting the developer tools") ||
        !self->check(settings->put_AreDefaultContextMenusEnabled(tools),
                     "setting the context menu") ||
        !self->check(settings->put_IsZoomControlEnabled(self->options.zoom_hotkeys ? TRUE : FALSE),
                     "setting the zoom keys")) {
      return S_OK;
    }

    EventRegistrationToken token{};
    auto messages = MessageReceived::make(
        [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
          if (auto self = weak.lock()) self->on_web_message(args);
          return S_OK;
        });
    if (!self->check(self->view->add_WebMessageReceived(messages.get(), &token),
                     "listening to the page")) {
      return S_OK;
    }
    const std::wstring filter = windows::to_wide(std::string(config::kOwnOrigin) + "/*");
    auto requests = ResourceRequested::make(
        [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
          if (auto self = weak.lock()) self->on_resource_request(args);
          return S_OK;
        });
    if (!self->check(self->view->AddWebResourceRequestedFilter(filter.c_str(),
                                                               kAllResourceContexts),
                     "serving the own origin") ||
        !self->check(self->view->add_WebResourceRequested(requests.get(), &token),
                     "serving the own origin")) {
      return S_OK;
    }

    const std::wstring script = windows::to_wide(host_user_script(self->options.invoke_key));
    auto added = ScriptAdded::make([weak](HRESULT hr, LPCWSTR) {
      auto self = weak.lock();
      if (!self || self->failed || !self->check(hr, "adding the host script")) return S_OK;
      // Readiness comes only now, after the script is registered, so the document of the first
      // queued Navigate already runs the script.
      self->ready = true;
      // Work queued meanwhile may queue more; it runs at once now that the view is ready.
      auto waiting = std::move(self->waiting);
      // A moved-from deque has no guaranteed contents; clearing it starts the queue empty.
      self->waiting.clear();
      for (auto& work : waiting) {
        // If a step fails, the rest are skipped, because fail() has ended start-up.
        if (self->failed) break;
        work();
      }
      return S_OK;
    });
    // This is the last link of the chain; readiness is declared by its completion handler above.
    self->check(self->view->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get()),
                "adding the host script");
    return S_OK;
  }

  // A text the page posted, with the sender's address; anything but a text is ignored.
  void on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (args == nullptr) return;
    LPWSTR source = nullptr;
    // A failed read of the sender's address counts as no address.
    if (FAILED(args->get_Source(&source))) source = nullptr;
    const std::string page = windows::take_runtime_text(source);
    LPWSTR text = nullptr;
    // A message that is not a string fails here, and any text the call still returned is freed
    // before leaving.
    if (FAILED(args->TryGetWebMessageAsString(&text)) || text == nullptr) {
      CoTaskMemFree(text);
      return;
    }
    const std::string message = windows::take_runtime_text(text);
    // The handler gets the message text first and the posting page's address second.
    if (on_message) on_message(message, page);
  }

  // A request of the own origin, answered from the embedded files as the Linux scheme answers it.
  void on_resource_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    // Responses are made by the environment, so no request is answered before it exists.
    if (args == nullptr || !environment) return;
    ComRef<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    LPWSTR uri = nullptr;
    if (FAILED(request->get_Uri(&uri))) uri = nullptr;
    // A URI that is not a path of the own origin yields no path. The answer is then built with no
    // assets and an empty path.
    const auto path = windows::own_origin_path(windows::take_runtime_text(uri));
    const AssetResponse answer =
        answer_asset_request(path ? options.assets.get() : nullptr, path.value_or(""));

    ComRef<IStream> body = ComRef<IStream>::adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                          static_cast<UINT>(answer.body.size())));
    // If the stream or the response object cannot be made, the request is left with no response
    // set.
    if (!body) return;
    const std::wstring headers = windows::to_wide(http_header_lines(answer));
    const std::wstring reason = windows::to_wide(reason_phrase(answer.status));
    ComRef<ICoreWebView2WebResourceResponse> response;
    if (FAILED(environment->CreateWebResourceResponse(body.get(), answer.status, reason.c_str(),
                                                      headers.c_str(), response.put())) ||
        !response) {
      return;
    }
    args->put_Response(response.get());
  }
};

}  // namespace

// Owns the shared state and the thread's COM initialisation. Runtime callbacks hold the state only
// weakly, so resetting it here ends their effect.
struct WebView::Impl {
  std::shared_ptr<ViewState> state;
  // Set once CoInitializeEx succeeded, including when it reports the thread was already set up.
  // Either outcome needs one CoUninitialize.
  bool com_initialised = false;

  // Also when the constructor fails half-way: the child window must not outlive its state, and
  // the runtime's objects go before its DLL.
  ~Impl() {
    if (state) {
      state->failed = true;  // nothing queued runs any more
      state->waiting.clear();
      // The controller is closed while it is still referenced, before the references are dropped
      // in order from view to environment.
      if (state->controller) state->controller->Close();
      state->view.reset();
      state->controller.reset();
      state->environment.reset();
      // The parent may already have destroyed the child, so the handle is checked first.
      // Destroying it sends WM_DESTROY, which unhooks the state.
      if (state->container != nullptr && IsWindow(state->container)) {
        DestroyWindow(state->container);
      }
      state->runtime.reset();
      state.reset();
    }
    if (com_initialised) CoUninitialize();
  }
};

// Sets up COM, the container window and the environment request; on_environment and on_controller
// finish the rest later. A throw here still destroys impl_, which undoes whatever was made so far.
WebView::WebView(WebViewOptions options, MessageHandler on_message)
    : impl_(std::make_unique<Impl>()) {
  mark_main_thread();
  // WebView2 calls back on this thread, which must be a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) {
    throw std::runtime_error("the main thread cannot host the web view: " + hresult_text(com));
  }
  // Set before the next check can throw, so the destructor still balances the initialisation.
  impl_->com_initialised = true;
  if (options.parent_window == nullptr) {
    throw std::runtime_error("the web view has no window to live in");
  }

  // Created before the window, so that its pointer can go in as the window's create parameter.
  auto state = std::make_shared<ViewState>();
  impl_->state = state;
  state->options = std::move(options);
  state->on_message = std::move(on_message);

  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &ViewState::container_proc;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.lpszClassName = kContainerClass;
  RegisterClassExW(&wc);  // fails harmlessly when it was registered before
  RECT client{};
  // The client rectangle starts at 0,0, so its right and bottom edges are the width and height
  // given to the container.
  GetClientRect(static_cast<HWND>(state->options.parent_window), &client);
  // Without WS_VISIBLE the container starts hidden; the view's visibility then follows
  // WM_SHOWWINDOW.
  state->container = CreateWindowExW(
      0, kContainerClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, client.right, client.bottom,
      static_cast<HWND>(state->options.parent_window), nullptr, module, state.get());
  if (state->container == nullptr) {
    throw std::runtime_error("cannot create the web view's window: " +
                             windows::system_error_text(GetLastError()));
  }

  state->runtime = windows::WebView2Runtime::find();  // throws when there is none

  auto environment_options =
      windows::make_environment_options(windows::to_wide(state->options.browser_arguments));
  // An empty data folder becomes null below, leaving the choice of folder to the runtime.
  const std::wstring data_folder = state->options.data_dir.wstring();
  std::weak_ptr<ViewState> weak = state;
  auto handler = EnvironmentCompleted::make(
      [weak](HRESULT hr, ICoreWebView2Environment* environment) {
        return ViewState::on_environment(weak, hr, environment);
      });
  // Only starting is synchronous. The environment arrives later in on_environment, on this thread.
  const HRESULT started = state->runtime->create_environment(
      data_folder.empty() ? nullptr : data_folder.c_str(), environment_options.get(),
      handler.get());
  if (FAILED(started)) {
    throw std::runtime_error("the Microsoft Edge WebView2 Runtime (" +
                             windows::to_utf8(state->runtime->dll_path()) +
                             ") did not start: " + hresult_text(started));
  }
}

WebView::~WebView() = default;

// The container's window handle, or null when there is no state.
void* WebView::widget() const { return impl_->state ? impl_->state->container : nullptr; }

void WebView::load(std::string_view url) {
  auto& state = *impl_->state;
  // Recorded at once, so uri() reports it before the view exists; the navigation itself waits for
  // readiness.
  state.requested_url = std::string(url);
  std::weak_ptr<ViewState> weak = impl_->state;
  state.when_ready([weak, wide = windows::to_wide(url)] {
    if (auto self = weak.lock()) self->check(self->view->Navigate(wide.c_str()), "opening the page");
  });
}

void WebView::load_html(const std::string&, const std::string&) {
  throw std::logic_error("the Windows web view shows only pages of its own origin");
}

// Falls back to the requested URL before the view exists, and when reading the source fails.
std::string WebView::uri() const {
  auto& state = *impl_->state;
  if (!state.view) return state.requested_url;
  LPWSTR source = nullptr;
  if (FAILED(state.view->get_Source(&source))) return state.requested_url;
  return windows::take_runtime_text(source);
}

// The completion handler ignores the outcome, so a failing script goes unreported.
void WebView::run_script(const std::string& script) {
  // Every answer and event reaches the page through here.
  expect_main_thread("WebView::run_script");
  std::weak_ptr<ViewState> weak = impl_->state;
  impl_->state->when_ready([weak, wide = windows::to_wide(script)] {
    auto self = weak.lock();
    if (!self || !self->view) return;
    auto done = ScriptRun::make([](HRESULT, LPCWSTR) { return S_OK; });
    self->view->ExecuteScript(wide.c_str(), done.get());
  });
}

// done receives the script's result as JSON text, or nullopt when the run fails or yields no text.
// If start-up has failed, the work is dropped and done is never called.
void WebView::evaluate(const std::string& script,
                       std::function<void(std::optional<std::string>)> done) {
  std::weak_ptr<ViewState> weak = impl_->state;
  // Shared, so the queued work and the completion handler both reach the one callback.
  auto shared_done =
      std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(done));
  impl_->state->when_ready([weak, wide = windows::to_wide(script), shared_done] {
    auto self = weak.lock();
    if (!self || !self->view) return;
    auto finished = ScriptRun::make([shared_done](HRESULT hr, LPCWSTR json) {
      if (*shared_done) {
        (*shared_done)(SUCCEEDED(hr) && json != nullptr
                           ? std::optional<std::string>(windows::to_utf8(json))
                           : std::nullopt);
      }
      return S_OK;
    });
    // A failure to start the script at all is reported at once, because the completion handler may
    // never run.
    if (FAILED(self->view->ExecuteScript(wide.c_str(), finished.get())) && *shared_done) {
      (*shared_done)(std::nullopt);
    }
  });
}

}  // namespace lark::platform
