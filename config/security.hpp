#pragma once
// The content-security policy of the interface's pages and the other security settings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_assets.hpp"

namespace lark::config {

struct AssetProtocolSettings {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecuritySettings {
  std::string csp;                    // eight directives joined by "; "
  std::optional<std::string> devCsp;  // none
  bool freezePrototype = false;
  bool hostMayModifyCsp = true;         // the host adds hashes and nonces to every directive
  AssetProtocolSettings assetProtocol;  // off: the page reaches no file of the disk
  std::vector<std::pair<std::string, std::string>> headers;  // no extra response headers
  bool isolationPattern = false;                             // the page talks to the host directly
  bool globalApiObject = false;                              // no global API object is injected
};

// The product server's and the static-data service's origins, fixed when the program is built
// (the same setting feeds the interface's build).
std::string_view server_origin();
std::string_view static_origin();

// The eight-directive policy for the given origins.
std::string content_security_policy(std::string_view serverOrigin, std::string_view staticOrigin);

SecuritySettings build_security_settings();

// The policy of one page: the script hashes and nonces go to "script-src" (the style ones to
// "style-src"), behind "'self'", which is added when missing; directives joined by "; ".
std::string page_policy(std::string_view policy, const std::vector<CspHash>& hashes,
                        const std::vector<std::string>& scriptNonces,
                        const std::vector<std::string>& styleNonces);

}  // namespace lark::config
