// The web view on Windows. The interface is shown through WebView2, which this build does not
// carry yet: making the view fails, so start-up ends with its failure line and exit code 101.
// The WebView2 backend replaces this file.
#include "platform/web_view.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace lark::platform {

std::string host_user_script(std::string_view invoke_key) {
  const std::string key = nlohmann::json(std::string(invoke_key)).dump();
  return "(function(){"
         "Object.defineProperty(window,'__LARK_INSIDE_HOST__',"
         "{value:true,writable:false,configurable:false});"
         "window.__LARK_IPC__=Object.freeze({key:" +
         key + ",post:function(text){window.chrome.webview.postMessage(text);}});"
         "})();";
}

// Below the local application-data folder, named by the identifier; the cache lives inside it.
WebViewOptions default_web_view_folders(WebViewOptions options) {
  if (!options.data_dir.empty()) return options;
  PWSTR path = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) {
    options.data_dir = std::filesystem::path(path) / std::string(kAppIdentifier);
    if (options.cache_dir.empty()) options.cache_dir = options.data_dir;
  }
  CoTaskMemFree(path);
  return options;
}

struct WebView::Impl {};

WebView::WebView(WebViewOptions, MessageHandler) {
  throw std::runtime_error("no web view: this Windows build does not include WebView2 yet");
}

WebView::~WebView() = default;
void* WebView::widget() const { return nullptr; }
void WebView::load(std::string_view) {}
void WebView::load_html(const std::string&, const std::string&) {}
std::string WebView::uri() const { return {}; }
void WebView::run_script(const std::string&) {}
void WebView::evaluate(const std::string&, std::function<void(std::optional<std::string>)> done) {
  if (done) done(std::nullopt);
}

}  // namespace lark::platform
