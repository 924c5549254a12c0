#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "lcu/discovery.hpp"

namespace lark::fakes {

// Writes `lockfile` in the folder as the League client does: name:pid:port:password:protocol.
void write_lockfile(const std::filesystem::path& folder, std::uint16_t port,
                    std::string_view password, std::string_view protocol = "https");

// Discovery that looks for the lockfile in one folder only and sees no processes.
class FolderDiscovery : public lcu::DiscoveryPlatform {
 public:
  explicit FolderDiscovery(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::vector<std::filesystem::path> install_folders() const override { return {folder_}; }
  std::vector<lcu::ProcessInfo> process_snapshot() const override { return {}; }

 private:
  std::filesystem::path folder_;
};

}  // namespace lark::fakes
