#pragma once
// What the web view's own scheme answers from: the embedded interface files with their headers.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lark::platform {

struct AssetResponse {
  int status = 200;
  std::string body;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // policy, allow-origin, ...
};

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  // `path` as requested, beginning with "/"; nothing when no such file exists.
  virtual std::optional<AssetResponse> lookup(std::string_view path) const = 0;
};

// What a request of the own origin gets on every system: the file with its headers, or a plain
// 404 when no file answers (or the view has no files).
inline AssetResponse answer_asset_request(const AssetProvider* assets, std::string_view path) {
  std::optional<AssetResponse> asset;
  if (assets != nullptr) asset = assets->lookup(path.empty() ? "/" : path);
  if (asset) return std::move(*asset);
  return AssetResponse{404, "not found", "text/plain; charset=utf-8", {}};
}

// The response's headers as HTTP header lines joined by CR LF: Content-Type first, then the
// others in their order.
inline std::string http_header_lines(const AssetResponse& response) {
  std::string out;
  auto add = [&out](std::string_view name, std::string_view value) {
    if (!out.empty()) out += "\r\n";
    out.append(name).append(": ").append(value);
  };
  if (!response.content_type.empty()) add("Content-Type", response.content_type);
  for (const auto& [name, value] : response.headers) {
    if (name != "Content-Type") add(name, value);
  }
  return out;
}

}  // namespace lark::platform
