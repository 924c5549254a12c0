#pragma once
// Answers the page's requests for the host's own origin from the embedded files: path resolution
// with the fallbacks to the page, the content type, and the headers (the page's policy with the
// script hashes, the allow-origin of the application's own origin).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/embedded_assets.hpp"
#include "config/security.hpp"

namespace lark::config {

// Steps 1-3 of resolving a request: drop one trailing "/", decode %-escapes, "" -> "index.html",
// drop one leading "/", split on "/" and "\" and join the components behind a leading "/".
std::string asset_key_for(std::string_view requestPath);

struct ResolvedAsset {
  std::string path;  // the store key that answered
  std::vector<std::uint8_t> bytes;
};

// The key, then key + ".html", key + "/index.html", then "/index.html"; a file that cannot be
// decompressed counts as missing. Nothing when all four miss.
std::optional<ResolvedAsset> resolve_asset(const EmbeddedAssets& assets,
                                           std::string_view requestPath);

std::string content_type_for(std::string_view path);

struct AssetResponse {
  std::string path;
  std::vector<std::uint8_t> body;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type first
};

// Placeholders a page may carry where a fresh nonce belongs (the built page carries none).
inline constexpr std::string_view kScriptNoncePlaceholder = "{{LARK_SCRIPT_NONCE}}";
inline constexpr std::string_view kStyleNoncePlaceholder = "{{LARK_STYLE_NONCE}}";

// The whole answer to one request; nothing when the path resolves to no file.
std::optional<AssetResponse> serve_asset(const EmbeddedAssets& assets,
                                         const SecuritySettings& security,
                                         std::string_view requestPath);

}  // namespace lark::config
