#pragma once
// The embedded interface files as the web view's scheme serves them.
#include <memory>

#include "config/app_context.hpp"
#include "platform/asset_provider.hpp"

namespace lark::platform {

class ConfigAssets : public AssetProvider {
 public:
  ConfigAssets(std::shared_ptr<const config::EmbeddedAssets> assets,
               config::SecuritySettings security)
      : assets_(std::move(assets)), security_(std::move(security)) {}
  std::optional<AssetResponse> lookup(std::string_view path) const override;

 private:
  std::shared_ptr<const config::EmbeddedAssets> assets_;
  config::SecuritySettings security_;
};

}  // namespace lark::platform
