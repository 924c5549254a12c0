#pragma once
// The update manifest that the product server answers with, the versions it offers, and the
// address it is asked at.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_context.hpp"

namespace lark::facilities {

// Semantic-version precedence: <0, 0 or >0. Build metadata does not count.
int compare_versions(const config::SemanticVersion& a, const config::SemanticVersion& b);

struct ManifestPackage {
  std::string url;
  std::string signature;  // Base64 of the minisign signature file
};

struct UpdateManifest {
  config::SemanticVersion version;
  std::string versionText;
  std::optional<std::string> notes;
  std::optional<std::string> pubDate;
  ManifestPackage package;  // the entry for this platform
  nlohmann::json raw;
};

// This build's platform: "linux", "x86_64", and no bundle kind (the release is the program file
// itself); looked up as "<target>-<arch>-<bundle>" when a kind is set, then "<target>-<arch>".
struct PlatformKey {
  std::string target = "linux";
  std::string arch = "x86_64";
  std::string bundle;
};

struct ManifestResult {
  std::optional<UpdateManifest> manifest;
  std::string error;
};

// Reads the manifest strictly: "version" a semantic version; "notes" a text when present;
// "pub_date" an RFC 3339 date and time when present; the package from "platforms" (this
// platform's entry) or from "url" and "signature" at the top level.
ManifestResult read_manifest(std::string_view body, const PlatformKey& platform);

bool is_rfc3339(std::string_view text);

// The endpoint with its placeholders ({{current_version}}, {{target}}, {{arch}},
// {{bundle_type}}, also percent-encoded) filled in.
std::string manifest_address(std::string_view endpoint, std::string_view current_version,
                             const PlatformKey& platform);

}  // namespace lark::facilities
