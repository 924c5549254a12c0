#pragma once
// Serves the interface's production build from a folder, with the page policy and allow-origin
// headers. Used until the embedded files are built into the program.
#include <filesystem>

#include "platform/asset_provider.hpp"

namespace lark::platform {

class DirectoryAssets : public AssetProvider {
 public:
  explicit DirectoryAssets(std::filesystem::path root, std::string csp);
  std::optional<AssetResponse> lookup(std::string_view path) const override;

 private:
  std::filesystem::path root_;
  std::string csp_;
};

}  // namespace lark::platform
