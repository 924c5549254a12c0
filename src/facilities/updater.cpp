#include "facilities/updater.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include <boost/asio/this_coro.hpp>

#include "facilities/files.hpp"
#include "facilities/https_client.hpp"
#include "facilities/minisign.hpp"

namespace lark::facilities {

std::optional<std::filesystem::path> running_appimage() {
  const char* path = std::getenv("APPIMAGE");
  if (path == nullptr || path[0] != '/') return std::nullopt;
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return std::filesystem::path(path);
}

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}

boost::asio::awaitable<FacilityResult> Updater::check() {
  auto executor = co_await boost::asio::this_coro::executor;
  // Only an AppImage can be replaced; a packaged or development build never sees an update.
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
  for (const auto& endpoint : endpoints) {
    const auto address = manifest_address(endpoint, config_.currentVersion, config_.platform);
    if (!parse_https_url(address)) continue;  // refused before any request
    HttpsOptions options;
    options.trustedPem = config_.trustedPem;
    options.deadline = config_.deadline;
    options.maxBodyBytes = config_.maxManifestBytes;
    options.accept = "application/json";
    auto answer = co_await https_get(executor, address, std::move(options));
    if (!answer.error.empty()) continue;
    if (answer.status == 204) {
      no_update = true;
      break;
    }
    if (answer.status < 200 || answer.status >= 300) continue;
    auto read = read_manifest(answer.body, config_.platform);
    if (!read.manifest) co_return FacilityResult::failure(read.error);
    manifest = std::move(read.manifest);
    break;
  }
  if (no_update) co_return FacilityResult::success(nullptr);
  if (!manifest) {
    co_return FacilityResult::failure("Could not fetch a valid release JSON from the remote");
  }
  if (compare_versions(manifest->version, *current) <= 0) {
    co_return FacilityResult::success(nullptr);
  }
  nlohmann::json offer = {
      {"currentVersion", config_.currentVersion},
      {"version", manifest->versionText},
      {"date", manifest->pubDate ? nlohmann::json(*manifest->pubDate) : nullptr},
      {"body", manifest->notes ? nlohmann::json(*manifest->notes) : nullptr},
      {"rawJson", manifest->raw}};
  std::lock_guard lock(mutex_);
  const auto rid = next_rid_++;
  offers_[rid] = std::make_shared<const UpdateManifest>(std::move(*manifest));
  offer["rid"] = rid;
  co_return FacilityResult::success(std::move(offer));
}

boost::asio::awaitable<std::optional<std::vector<std::uint8_t>>> Updater::fetch_verified(
    const UpdateManifest& manifest, const ProgressSink& progress, std::string& error) {
  auto executor = co_await boost::asio::this_coro::executor;
  HttpsOptions options;
  options.trustedPem = config_.trustedPem;
  options.deadline = config_.deadline;
  options.maxBodyBytes = config_.maxPackageBytes;
  options.accept = "application/octet-stream";
  if (progress) {
    options.onStart = [&progress](std::optional<std::uint64_t> length) {
      progress({{"event", "Started"},
                {"data", {{"contentLength", length ? nlohmann::json(*length) : nullptr}}}});
    };
    options.onChunk = [&progress](std::size_t chunk, std::optional<std::uint64_t>) {
      progress({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
    };
  }
  if (!parse_https_url(manifest.package.url)) {
    error = "the package address is not https";
    co_return std::nullopt;
  }
  auto answer = co_await https_get(executor, manifest.package.url, std::move(options));
  if (!answer.error.empty()) {
    error = "cannot download the update: " + answer.error;
    co_return std::nullopt;
  }
  if (answer.status < 200 || answer.status >= 300) {
    error = "cannot download the update: status " + std::to_string(answer.status);
    co_return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(answer.body.begin(), answer.body.end());
  answer.body = {};
  if (auto why =
          minisign_verify_base64(config_.settings.pubkey, manifest.package.signature, bytes)) {
    error = "the update's signature is not valid: " + *why;
    co_return std::nullopt;
  }
  if (progress) progress({{"event", "Finished"}});
  co_return bytes;
}

boost::asio::awaitable<std::optional<std::vector<std::uint8_t>>> Updater::fetch_offer(
    std::uint64_t rid, const ProgressSink& progress, std::string& error) {
  std::shared_ptr<const UpdateManifest> manifest;
  {
    std::lock_guard lock(mutex_);
    if (auto it = offers_.find(rid); it != offers_.end()) manifest = it->second;
  }
  if (!manifest) {
    error = "resource id " + std::to_string(rid) + " is invalid";
    co_return std::nullopt;
  }
  co_return co_await fetch_verified(*manifest, progress, error);
}

boost::asio::awaitable<FacilityResult> Updater::download(std::uint64_t rid, ProgressSink progress) {
  std::string error;
  auto bytes = co_await fetch_offer(rid, progress, error);
  if (!bytes) co_return FacilityResult::failure(error);
  std::lock_guard lock(mutex_);
  const auto bytes_rid = next_rid_++;
  downloads_[bytes_rid] = std::make_shared<const Verified>(Verified{rid, std::move(*bytes)});
  co_return FacilityResult::success(bytes_rid);
}

FacilityResult Updater::replace_target(const std::vector<std::uint8_t>& bytes) {
  if (config_.installPackage) return config_.installPackage(bytes);
  if (!config_.installTarget) return FacilityResult::failure("the program is not an AppImage");
  if (auto why = replace_file_atomically(*config_.installTarget, bytes)) {
    return FacilityResult::failure("cannot install the update: " + *why);
  }
  return FacilityResult::success(nullptr);
}

FacilityResult Updater::install(std::uint64_t update_rid, std::uint64_t bytes_rid) {
  std::shared_ptr<const Verified> verified;
  {
    std::lock_guard lock(mutex_);
    if (!offers_.contains(update_rid)) {
      return FacilityResult::failure("resource id " + std::to_string(update_rid) + " is invalid");
    }
    if (auto it = downloads_.find(bytes_rid); it != downloads_.end()) verified = it->second;
  }
  if (!verified || verified->updateRid != update_rid) {
    return FacilityResult::failure("resource id " + std::to_string(bytes_rid) + " is invalid");
  }
  auto result = replace_target(verified->bytes);
  if (result.ok) {
    std::lock_guard lock(mutex_);
    downloads_.erase(bytes_rid);
  }
  return result;
}

boost::asio::awaitable<FacilityResult> Updater::download_and_install(std::uint64_t rid,
                                                                     ProgressSink progress) {
  std::string error;
  auto bytes = co_await fetch_offer(rid, progress, error);
  if (!bytes) co_return FacilityResult::failure(error);
  co_return replace_target(*bytes);
}

bool Updater::release(std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  return offers_.erase(rid) + downloads_.erase(rid) > 0;
}

}  // namespace lark::facilities
