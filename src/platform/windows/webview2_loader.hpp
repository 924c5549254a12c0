#pragma once
// Finds and starts the WebView2 Runtime without Microsoft's loader library: a WebView2Loader.dll
// beside the program when one is there, else the installed (Evergreen) runtime that the registry
// names, through its own creation export.
#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows/webview2.hpp"

namespace lark::platform::windows {

using RuntimeVersion = std::array<unsigned, 4>;

// How the failure to find a runtime begins.
inline constexpr std::string_view kRuntimeMissing = "the Microsoft Edge WebView2 Runtime is missing";
// Where a player gets it.
inline constexpr std::string_view kRuntimeDownloadPage =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// The oldest runtime the program starts with; an older one counts as none.
inline constexpr RuntimeVersion kMinimumRuntimeVersion{86, 0, 616, 0};

// "86.0.616.0": four dot-separated decimal numbers, nothing else; nothing otherwise.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// "86.0.616.0".
std::string version_text(const RuntimeVersion& version);

// The runtime's version folder's last path component, read as a version.
std::optional<RuntimeVersion> runtime_folder_version(std::wstring_view folder);

// `<folder>\EBWebView\x64\EmbeddedBrowserWebView.dll`.
std::wstring runtime_dll_path(std::wstring_view folder);

// The `EBWebView` value of the stable runtime's client-state key, under the current user first,
// then the machine, in the 32-bit registry view; empty entries where there is none.
std::array<std::wstring, 2> registered_runtime_folders();

// A loaded runtime: the creation export of a loader DLL or of the installed runtime's DLL. The DLL
// stays loaded while it says it is in use.
class WebView2Runtime {
 public:
  // The first usable runtime, in the order above. Throws std::runtime_error, naming the Microsoft
  // Edge WebView2 Runtime as missing, when none is found or none loads.
  static std::unique_ptr<WebView2Runtime> find();
  // The installed runtime in `folder` (as a registry value names it); nothing when it is too old,
  // missing or does not load. `why` gets the reason.
  static std::unique_ptr<WebView2Runtime> from_folder(std::wstring_view folder, std::string& why);
  // A WebView2Loader.dll at `path`; nothing when it is missing or does not load.
  static std::unique_ptr<WebView2Runtime> from_loader(const std::wstring& path, std::string& why);

  ~WebView2Runtime();
  WebView2Runtime(const WebView2Runtime&) = delete;
  WebView2Runtime& operator=(const WebView2Runtime&) = delete;

  // Starts creating an environment; `user_data_folder` may be null (the runtime's default).
  HRESULT create_environment(
      const wchar_t* user_data_folder, webview2::ICoreWebView2EnvironmentOptions* options,
      webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

  // Where it was loaded from.
  const std::wstring& dll_path() const { return path_; }

 private:
  WebView2Runtime(HMODULE module, std::wstring path) : module_(module), path_(std::move(path)) {}
  HMODULE module_;
  std::wstring path_;
  webview2::CreateEnvironmentWithOptions loader_create_ = nullptr;
  webview2::CreateWebViewEnvironmentWithOptionsInternal runtime_create_ = nullptr;
};

}  // namespace lark::platform::windows
