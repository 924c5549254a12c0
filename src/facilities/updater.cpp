/*
 * Checks for a newer release, downloads and verifies its package, and installs it, handing numeric
 * resource ids to the host. check takes a manifest from the first endpoint that answers usefully
 * and stores it as an offer. download fetches and verifies the package into a staged file beside
 * the program and stores it under a second id tied to that offer, and install needs both ids
 * before it commits the file. download_and_install does both steps on one offer. offers_,
 * downloads_ and next_rid_ are guarded by mutex_, and each successful check clears both maps.
 */
#include "facilities/updater.hpp"

#include <boost/asio/this_coro.hpp>

#include "facilities/files.hpp"
#include "facilities/https_client.hpp"
#include "facilities/minisign.hpp"

namespace lark::facilities {

// Pairs a verified staged file with the offer id it was downloaded for, so install can refuse a
// package that belongs to another offer.
struct Updater::Verified {
  std::uint64_t updateRid;
  std::unique_ptr<StagedFile> file;
};

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}
Updater::~Updater() = default;

boost::asio::awaitable<FacilityResult> Updater::check() {
  auto executor = co_await boost::asio::this_coro::executor;
  // Only an install this user owns is ever replaced; anywhere else there is never an update.
  if (!config_.installTarget) co_return FacilityResult::success(nullptr);
  const auto& endpoints = config_.settings.endpoints;
  if (endpoints.empty()) {
    co_return FacilityResult::failure("Updater does not have any endpoints set.");
  }
  auto current = config::parse_semantic_version(config_.currentVersion);
  if (!current)
    co_return FacilityResult::failure("the program's version is not a semantic version");
  std::optional<UpdateManifest> manifest;
  bool no_update = false;
  // Endpoints are tried in order. A bad address, a transport error, a non-2xx status or an
  // unreadable manifest only moves on to the next endpoint, while 204 means no update and ends the
  // search.
  for (const auto& endpoint : endpoints) {
    const auto address = manifest_address(endpoint, config_.currentVersion, config_.platform);
    if (!parse_https_url(address)) continue;  // refused before any request
    HttpsOptions options;
    options.trustedPem = config_.trustedPem;
    options.stallLimit = config_.stallLimit;
    options.totalLimit = config_.totalLimit;
    options.maxBodyBytes = config_.maxManifestBytes;
    options.accept = "application/json";
    auto answer = co_await https_get(executor, address, std::move(options));
    if (!answer.error.empty()) continue;
    if (answer.status == 204) {
      no_update = true;
      break;
    }
    if (answer.status < 200 || answer.status >= 300) continue;
    // A manifest that cannot be read (or has nothing for this platform) fails this endpoint.
    auto read = read_manifest(answer.body, config_.platform);
    if (!read.manifest) continue;
    manifest = std::move(read.manifest);
    break;
  }
  // A failure only when no endpoint gave either a manifest or a 204.
  if (!no_update && !manifest) {
    co_return FacilityResult::failure("Could not fetch a valid release JSON from the remote");
  }
  std::lock_guard lock(mutex_);
  // A newer answer replaces whatever earlier checks left behind.
  offers_.clear();
  downloads_.clear();
  // A version equal to or older than the running one counts as no update; the maps have already
  // been cleared above.
  if (no_update || compare_versions(manifest->version, *current) <= 0) {
    co_return FacilityResult::success(nullptr);
  }
  nlohmann::json offer = {
      {"currentVersion", config_.currentVersion},
      {"version", manifest->versionText},
      {"date", manifest->pubDate ? nlohmann::json(*manifest->pubDate) : nullptr},
      {"body", manifest->notes ? nlohmann::json(*manifest->notes) : nullptr},
      {"rawJson", manifest->raw}};
  // next_rid_ numbers offers and downloads alike, so an id names at most one entry across both
  // maps. Example: with next_rid_ at 7, this offer gets 7 and a later download of it gets 8 or
  // more.
  const auto rid = next_rid_++;
  offers_[rid] = std::make_shared<const UpdateManifest>(std::move(*manifest));
  offer["rid"] = rid;
  co_return FacilityResult::success(std::move(offer));
}

boost::asio::awaitable<std::unique_ptr<StagedFile>> Updater::fetch_verified(
    const UpdateManifest& manifest, const ProgressSink& progress, std::string& error) {
  auto executor = co_await boost::asio::this_coro::executor;
  if (!config_.installTarget) {
    error = "there is no installed program to update";
    co_return nullptr;
  }
  if (!parse_https_url(manifest.package.url)) {
    error = "the package address is not https";
    co_return nullptr;
  }
  // The package goes straight to a file beside the program: never held in memory, and the
  // final rename stays on one file system.
  auto staged = std::make_unique<StagedFile>(*config_.installTarget);
  if (!staged->ok()) {
    error = "cannot download the update: " + staged->error();
    co_return nullptr;
  }
  HttpsOptions options;
  options.trustedPem = config_.trustedPem;
  options.stallLimit = config_.stallLimit;
  options.totalLimit = config_.totalLimit;
  options.maxBodyBytes = config_.maxPackageBytes;
  options.accept = "application/octet-stream";
  // Each piece is written to the staged file as it arrives, and the write's result is returned to
  // https_get.
  options.onBody = [file = staged.get()](const char* data, std::size_t size) {
    return file->write(data, size);
  };
  options.sinkError = "cannot write the package beside the program";
  if (progress) {
    // progress is captured by reference; it is the caller's object, which outlives the co_await on
    // https_get below.
    options.onStart = [&progress](std::optional<std::uint64_t> length) {
      progress({{"event", "Started"},
                {"data", {{"contentLength", length ? nlohmann::json(*length) : nullptr}}}});
    };
    options.onChunk = [&progress](std::size_t chunk, std::optional<std::uint64_t>) {
      progress({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
    };
  }
  auto answer = co_await https_get(executor, manifest.package.url, std::move(options));
  if (!answer.error.empty()) {
    error = "cannot download the update: " + answer.error;
    co_return nullptr;
  }
  if (answer.status < 200 || answer.status >= 300) {
    error = "cannot download the update: status " + std::to_string(answer.status);
    co_return nullptr;
  }
  const auto& pubkey = config_.settings.pubkey;
  const auto& signature = manifest.package.signature;
  // The signature is checked over the staged file's bytes only after the whole download, and
  // before Finished is reported.
  if (auto why = staged->inspect([&](std::span<const std::uint8_t> bytes) {
        return minisign_verify_base64(pubkey, signature, bytes);
      })) {
    error = "the update's signature is not valid: " + *why;
    co_return nullptr;
  }
  if (progress) progress({{"event", "Finished"}});
  co_return staged;
}

// With take set, the offer is removed as it is found, so a second lookup of the same id finds
// nothing.
std::shared_ptr<const UpdateManifest> Updater::find_offer(std::uint64_t rid, bool take) {
  std::lock_guard lock(mutex_);
  auto it = offers_.find(rid);
  if (it == offers_.end()) return nullptr;
  auto manifest = it->second;
  if (take) offers_.erase(it);
  return manifest;
}

boost::asio::awaitable<FacilityResult> Updater::download(std::uint64_t rid, ProgressSink progress) {
  // The offer stays in place during the download, so install can later check both ids against it.
  auto manifest = find_offer(rid, false);
  if (!manifest) co_return FacilityResult::failure("resource id " + std::to_string(rid) + " is invalid");
  std::string error;
  auto file = co_await fetch_verified(*manifest, progress, error);
  if (!file) co_return FacilityResult::failure(error);
  std::lock_guard lock(mutex_);
  // The offer was replaced by a newer check meanwhile: this download belongs to nothing.
  if (!offers_.contains(rid)) {
    co_return FacilityResult::failure("resource id " + std::to_string(rid) + " is invalid");
  }
  const auto bytes_rid = next_rid_++;
  downloads_[bytes_rid] = std::make_shared<Verified>(Verified{rid, std::move(file)});
  co_return FacilityResult::success(bytes_rid);
}

// Both ids are checked and both entries removed under the lock, so two installs of the same pair
// cannot both go ahead; the file itself is installed after the lock is released.
FacilityResult Updater::install(std::uint64_t update_rid, std::uint64_t bytes_rid) {
  std::shared_ptr<Verified> verified;
  {
    std::lock_guard lock(mutex_);
    if (!offers_.contains(update_rid)) {
      return FacilityResult::failure("resource id " + std::to_string(update_rid) + " is invalid");
    }
    auto it = downloads_.find(bytes_rid);
    if (it == downloads_.end() || it->second->updateRid != update_rid) {
      return FacilityResult::failure("resource id " + std::to_string(bytes_rid) + " is invalid");
    }
    verified = std::move(it->second);
    downloads_.erase(it);
    offers_.erase(update_rid);
  }
  return install_staged(*verified->file);
}

FacilityResult Updater::install_staged(StagedFile& file) {
  // A configured installPackage receives the file in place of the commit below.
  if (config_.installPackage) return config_.installPackage(file);
  if (auto why = file.commit()) {
    return FacilityResult::failure("cannot install the update: " + *why);
  }
  return FacilityResult::success(nullptr);
}

boost::asio::awaitable<FacilityResult> Updater::download_and_install(std::uint64_t rid,
                                                                     ProgressSink progress) {
  // Taking the offer at the start makes this a single use: a concurrent download or install of the
  // same id sees it as invalid.
  auto manifest = find_offer(rid, true);
  if (!manifest) co_return FacilityResult::failure("resource id " + std::to_string(rid) + " is invalid");
  std::string error;
  auto file = co_await fetch_verified(*manifest, progress, error);
  if (!file) co_return FacilityResult::failure(error);
  co_return install_staged(*file);
}

bool Updater::release(std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  // An id names an offer or a download, never both, so at most one of the erases removes anything.
  return offers_.erase(rid) + downloads_.erase(rid) > 0;
}

std::size_t Updater::held() const {
  std::lock_guard lock(mutex_);
  return offers_.size() + downloads_.size();
}

}  // namespace lark::facilities
