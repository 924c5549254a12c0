#pragma once
// The self-updater (its coroutines run on the executor they are awaited from): asks the product
// server for a manifest, offers a newer version, streams its package to a file beside the
// installed program, verifies its minisign signature there and renames it over the program.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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

class StagedFile;

struct UpdaterConfig {
  config::UpdaterSettings settings;
  std::string currentVersion;  // the program's own version
  PlatformKey platform;
  // The installed program that an update replaces (see install_target.hpp). None: never an update.
  std::optional<std::filesystem::path> installTarget;
  // Installs the verified package from its staged file; empty: the staged file is renamed over
  // `installTarget`. On Windows it moves the file aside as the setup program and starts that,
  // which ends this process when the system accepts it.
  std::function<FacilityResult(StagedFile&)> installPackage;
  std::optional<std::string> trustedPem;  // none: the system's trust store
  // A request fails when no byte arrived for `stallLimit`, or when it runs past `totalLimit`.
  std::chrono::milliseconds stallLimit{std::chrono::seconds(30)};
  std::chrono::milliseconds totalLimit{std::chrono::minutes(30)};
  std::size_t maxManifestBytes = 1024 * 1024;
  std::size_t maxPackageBytes = std::size_t(1) << 30;
};

// One progress message of a download: {"event":"Started","data":{"contentLength":n|null}},
// {"event":"Progress","data":{"chunkLength":n}}, then {"event":"Finished"}.
using ProgressSink = std::function<void(nlohmann::json)>;

class Updater {
 public:
  explicit Updater(UpdaterConfig config);
  ~Updater();

  // Null when there is no update; otherwise the offer {rid, currentVersion, version, date, body,
  // rawJson}, held under `rid`. Every check releases the offers and downloads of earlier ones.
  boost::asio::awaitable<FacilityResult> check();
  // Downloads and verifies the package of the offer `rid`; answers the id of the staged file.
  boost::asio::awaitable<FacilityResult> download(std::uint64_t rid, ProgressSink progress);
  // Moves a verified download of the offer over the installed program; releases both handles.
  FacilityResult install(std::uint64_t update_rid, std::uint64_t bytes_rid);
  // Uses up the offer `rid`: downloads, verifies and installs its package.
  boost::asio::awaitable<FacilityResult> download_and_install(std::uint64_t rid,
                                                              ProgressSink progress);
  bool release(std::uint64_t rid);
  // Offers and downloads held now (each check replaces the earlier ones).
  std::size_t held() const;

 private:
  struct Verified;
  boost::asio::awaitable<std::unique_ptr<StagedFile>> fetch_verified(
      const UpdateManifest& manifest, const ProgressSink& progress, std::string& error);
  FacilityResult install_staged(StagedFile& file);
  std::shared_ptr<const UpdateManifest> find_offer(std::uint64_t rid, bool take);

  UpdaterConfig config_;
  mutable std::mutex mutex_;
  std::uint64_t next_rid_ = 1;
  std::map<std::uint64_t, std::shared_ptr<const UpdateManifest>> offers_;
  std::map<std::uint64_t, std::shared_ptr<Verified>> downloads_;
};

}  // namespace lark::facilities
