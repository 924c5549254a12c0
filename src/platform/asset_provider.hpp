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

}  // namespace lark::platform
