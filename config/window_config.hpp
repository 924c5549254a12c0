#pragma once
// The program's one window: its label, page, title, sizes and the web view's switches. Keys left
// out keep the web-view host's defaults.

#include <optional>
#include <string>

namespace lark::config {

enum class ScrollBarStyle { Default, FluentOverlay };

struct WindowConfig {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // a page of the embedded files
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth, minHeight, maxWidth, maxHeight;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  bool incognito = false;  // storage survives restarts
  std::optional<std::string> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool browserAcceleratorKeys = true;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<bool> backgroundThrottling;
  bool javascriptDisabled = false;
  std::optional<std::string> dataDirectory;  // none: chosen from the identifier
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::Default;
  bool generalAutofillEnabled = true;
};

// The configured main window: 1180 x 760, at least 960 x 620, titled with the product name.
WindowConfig main_window_config();

}  // namespace lark::config
