/*
 * Adapts the embedded-asset server's answer to the web view's response: the body is copied, the
 * content type comes from its own field, and every other header passes through in order.
 */
#include "platform/config_assets.hpp"

#include "config/asset_server.hpp"

namespace lark::platform {

std::optional<AssetResponse> ConfigAssets::lookup(std::string_view path) const {
  auto served = config::serve_asset(*assets_, security_, path);
  // No asset means nothing, which answer_asset_request turns into a 404.
  if (!served) return std::nullopt;
  AssetResponse out;
  out.body.assign(served->body.begin(), served->body.end());
  out.content_type = served->contentType;
  for (auto& [name, value] : served->headers) {
    if (name == "Content-Type") continue;  // set as the response's content type
    out.headers.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

}  // namespace lark::platform
