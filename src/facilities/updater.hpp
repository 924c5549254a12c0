#pragma once
// The self-updater (its coroutines run on the executor they are awaited from): asks the product
// server for a manifest, offers a newer version, downloads its package, verifies its minisign
// signature and replaces the running AppImage with it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "config/app_context.hpp"
#include "facilities/manifest.hpp"

namespace lark::facilities {

// A value or an error text; the page's call resolves or rejects with it.
struct FacilityResult {
  bool ok = true;
  nlohmann::json value;
  std::string error;
  static FacilityResult success(nlohmann::json v) { return {true, std::move(v), {}}; }
  static FacilityResult failure(std::string e) { return {false, nullptr, std::move(e)}; }
};

struct UpdaterConfig {
  config::UpdaterSettings settings;
  std::string currentVersion;  // the program's own version
  PlatformKey platform;
  // The file that an update replaces: the running AppImage, or on Windows the installed
  // program. None: never an update.
  std::optional<std::filesystem::path> installTarget;
  // Installs verified package bytes; empty: replace `installTarget` in place. On Windows it
  // starts the setup program, which ends this process when the system accepts it.
  std::function<FacilityResult(const std::vector<std::uint8_t>&)> installPackage;
  std::optional<std::string> trustedPem;  // none: the system's trust store
  std::chrono::milliseconds deadline{std::chrono::minutes(2)};
  std::size_t maxManifestBytes = 1024 * 1024;
  std::size_t maxPackageBytes = std::size_t(1) << 30;
};

// The running AppImage, from $APPIMAGE (absolute and an existing regular file), else none.
std::optional<std::filesystem::path> running_appimage();

// One progress message of a download: {"event":"Started","data":{"contentLength":n|null}},
// {"event":"Progress","data":{"chunkLength":n}}, then {"event":"Finished"}.
using ProgressSink = std::function<void(nlohmann::json)>;

class Updater {
 public:
  explicit Updater(UpdaterConfig config);

  // Null when there is no update; otherwise the offer {rid, currentVersion, version, date, body,
  // rawJson}, held under `rid` until the process ends or it is released.
  boost::asio::awaitable<FacilityResult> check();
  // Downloads and verifies the package of the offer `rid`; answers the id of the held bytes.
  boost::asio::awaitable<FacilityResult> download(std::uint64_t rid, ProgressSink progress);
  // Replaces the install target with verified bytes.
  FacilityResult install(std::uint64_t update_rid, std::uint64_t bytes_rid);
  boost::asio::awaitable<FacilityResult> download_and_install(std::uint64_t rid,
                                                              ProgressSink progress);
  bool release(std::uint64_t rid);

 private:
  struct Verified {
    std::uint64_t updateRid;
    std::vector<std::uint8_t> bytes;
  };
  boost::asio::awaitable<std::optional<std::vector<std::uint8_t>>> fetch_verified(
      const UpdateManifest& manifest, const ProgressSink& progress, std::string& error);
  // The verified package of the offer `rid`; an unknown id is an error like a failed download.
  boost::asio::awaitable<std::optional<std::vector<std::uint8_t>>> fetch_offer(
      std::uint64_t rid, const ProgressSink& progress, std::string& error);
  FacilityResult replace_target(const std::vector<std::uint8_t>& bytes);

  UpdaterConfig config_;
  std::mutex mutex_;
  std::uint64_t next_rid_ = 1;
  std::map<std::uint64_t, std::shared_ptr<const UpdateManifest>> offers_;
  std::map<std::uint64_t, std::shared_ptr<const Verified>> downloads_;
};

}  // namespace lark::facilities
