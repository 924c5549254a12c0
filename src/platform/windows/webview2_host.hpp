#pragma once
// What of the WebView2 host stands on its own: the environment's options object and
// the embedded file a request of the own origin asks for.
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows/com_ref.hpp"
#include "platform/windows/webview2.hpp"

namespace lark::platform::windows {

// The options the environment is created with: the browser arguments, and the oldest runtime
// version the program is written for. It answers only the options interface (and IUnknown).
ComRef<webview2::ICoreWebView2EnvironmentOptions> make_environment_options(
    std::wstring browser_arguments);

// The path part ("/assets/x.js") of an address of the own origin, without query or fragment;
// "/" for the bare origin. Nothing for an address of any other origin.
std::optional<std::string> own_origin_path(std::string_view url);

// Text the runtime hands over (freed here), as UTF-8; empty for null.
std::string take_runtime_text(wchar_t* text);

}  // namespace lark::platform::windows
