#pragma once
// The web view (WebKitGTK on Linux, WebView2 on Windows): the own origin answered from an asset
// provider, persistent website data, the user script that marks the host's own pages, and the
// page's message channel.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/own_origin.hpp"
#include "platform/asset_provider.hpp"

namespace lark::platform {

inline constexpr std::string_view kAppIdentifier = "app.larkspiral.desktop";
using config::kStartUrl;

struct WebViewOptions {
  std::shared_ptr<const AssetProvider> assets;
  std::string invoke_key;
  // Website data (local storage, IndexedDB) and cache folders; kept between runs.
  std::filesystem::path data_dir;
  std::filesystem::path cache_dir;
  bool developer_tools = false;
  // The browser process's whole additional argument line (WebView2).
  std::string browser_arguments;
  // Whether Ctrl with plus, minus or the wheel zooms the page (WebView2).
  bool zoom_hotkeys = false;
  // The window the view is made inside (WebView2 needs it before it starts).
  void* parent_window = nullptr;
  // Where a view that finishes starting later (WebView2) reports a failure to start; main thread.
  std::function<void(std::string description)> on_start_failure;
};

// $XDG_DATA_HOME/app.larkspiral.desktop and $XDG_CACHE_HOME/app.larkspiral.desktop.
WebViewOptions default_web_view_folders(WebViewOptions options);

class WebView {
 public:
  // Called on the main thread for every text the page posts, with the page's current address.
  using MessageHandler = std::function<void(std::string_view text, std::string_view page_url)>;

  WebView(WebViewOptions options, MessageHandler on_message);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  void* widget() const;  // the GtkWidget; on Windows the child window that holds the view
  void load(std::string_view url);
  // Shows `html` as the page at `base_uri` (a page of another origin, for tests and tools).
  void load_html(const std::string& html, const std::string& base_uri);
  std::string uri() const;
  // Runs a script in the page's main world; main thread only; the result is dropped. Calls made
  // before the view has finished starting wait and run in order.
  void run_script(const std::string& script);
  // Runs a script and hands its result as JSON text (nothing when it threw). For tests and tools.
  void evaluate(const std::string& script, std::function<void(std::optional<std::string>)> done);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The user script's source for one launch's invoke key.
std::string host_user_script(std::string_view invoke_key);

}  // namespace lark::platform
