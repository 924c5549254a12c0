#pragma once
// The origin of the pages the host serves itself, and the start page under it. WebKitGTK serves
// the embedded files under a scheme of the program's own; WebView2 serves them over plain http
// under a ".localhost" host name, which never reaches the network.
#include <string_view>

namespace lark::config {

#ifdef _WIN32
inline constexpr std::string_view kOwnOrigin = "http://larkspiral.localhost";
inline constexpr std::string_view kStartUrl = "http://larkspiral.localhost/index.html";
#else
inline constexpr std::string_view kOwnOrigin = "larkspiral://localhost";
inline constexpr std::string_view kStartUrl = "larkspiral://localhost/index.html";
#endif

}  // namespace lark::config
