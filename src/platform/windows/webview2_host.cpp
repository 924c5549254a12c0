/*
 * Provides the parts of the WebView2 host that need no window: a COM options object the runtime
 * reads when an environment is created, a matcher that turns an address of the own origin into the
 * path of an embedded file, and a helper that takes text the runtime allocated. Strings leave the
 * options object through hand_out, which copies them into CoTaskMemAlloc memory for the caller to
 * free. take_runtime_text goes the other way: it takes over such a string, converts it and frees
 * it.
 */
#include "platform/windows/webview2_host.hpp"

#include <objbase.h>

#include <cstring>

#include "config/own_origin.hpp"
#include "platform/windows/webview2_loader.hpp"
#include "windows_text/wide_text.hpp"

namespace lark::platform::windows {
namespace {

// A string for the runtime to free with CoTaskMemFree.
HRESULT hand_out(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  // The size counts the terminating null, so the memcpy copies it too; "ab" needs 3 wide
  // characters, 6 bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
  std::memcpy(copy, text.c_str(), bytes);
  *out = copy;
  return S_OK;
}

// The runtime asks it for newer option interfaces too; it answers none of them.
class EnvironmentOptions final
    : public ComObject<EnvironmentOptions, webview2::ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(std::wstring arguments) : arguments_(std::move(arguments)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return hand_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    // A null value is stored as empty, so the getter then hands out "" rather than failing.
    arguments_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return hand_out(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return hand_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override {
    single_sign_on_ = value;
    return S_OK;
  }

 private:
  std::wstring arguments_;
  std::wstring language_;  // empty: the system's
  std::wstring target_version_ = to_wide(version_text(kMinimumRuntimeVersion));
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

ComRef<webview2::ICoreWebView2EnvironmentOptions> make_environment_options(
    std::wstring browser_arguments) {
  return ComRef<webview2::ICoreWebView2EnvironmentOptions>::adopt(
      new EnvironmentOptions(std::move(browser_arguments)));
}

std::optional<std::string> own_origin_path(std::string_view url) {
  if (!url.starts_with(config::kOwnOrigin)) return std::nullopt;
  std::string_view rest = url.substr(config::kOwnOrigin.size());
  // "http://larkspiral.localhost.example/" or ":8080/" belong to someone else.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') {
    return std::nullopt;
  }
  // For the origin followed by "/a.js?v=2#x" the path is "/a.js"; for the origin followed by "?q"
  // the rest is empty and becomes "/".
  rest = rest.substr(0, rest.find_first_of("?#"));
  return rest.empty() ? std::string("/") : std::string(rest);
}

std::string take_runtime_text(wchar_t* text) {
  if (text == nullptr) return {};
  std::string out = to_utf8(text);
  // The string is freed only after to_utf8 has read it.
  CoTaskMemFree(text);
  return out;
}

}  // namespace lark::platform::windows
