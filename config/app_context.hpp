#pragma once
// Everything the native host needs to know before its event loop starts, built once at start-up on
// a thread of its own with an 8 MiB stack, and read only afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_assets.hpp"
#include "config/permissions/access.hpp"
#include "config/permissions/catalog.hpp"
#include "config/security.hpp"
#include "config/window_config.hpp"

namespace lark::config {

// Build-time only: the development address and the front-end folder; never read at run time.
struct BuildSettings {
  std::string devUrl;
  std::string frontendDist;
};

// Build-time only: the installer icons; never read at run time.
struct BundleSettings {
  std::vector<std::string> icons;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;                  // Base64 of a minisign public-key file
  std::string windowsInstallMode;      // "passive"
};

struct PluginSettings {
  UpdaterSettings updater;  // the only facility with settings of its own
};

struct AppSettings {
  std::string productName;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  SecuritySettings security;
  BuildSettings build;
  BundleSettings bundle;
  PluginSettings plugins;
};

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string preRelease, buildMetadata;
  bool operator==(const SemanticVersion&) const = default;
};

// "1.2.3", "1.2.3-rc.1", "1.2.3+build"; nothing for anything else.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view packageName;
};

// The default window icon as an embedded PNG; decoded where the window is made.
struct WindowIcon {
  std::span<const std::uint8_t> png;
  std::uint32_t width = 0, height = 0;
};

struct AppContext {
  AppSettings settings;
  std::shared_ptr<const EmbeddedAssets> assets;
  std::optional<WindowIcon> defaultWindowIcon;
  PackageInfo packageInfo;
  CommandAuthority authority;
  std::optional<std::vector<std::string>> globalApiScripts;  // none

  const WindowConfig& mainWindow() const { return settings.windows.front(); }
};

// The icon resource of the program; the PNG's size is read from its header. Absent (with a
// warning on standard error) when the bytes are not a PNG.
std::optional<WindowIcon> load_default_window_icon(std::span<const std::uint8_t> png);
std::span<const std::uint8_t> application_icon_png();

// Base64 of the minisign public-key file that update packages are signed with (a build setting).
std::string_view updater_pubkey();

// The program's version (a build setting, "0.1.0" unless a release sets another). It lives in a
// library of its own so that one program can be linked with another version.
std::string_view program_version();

AppContext build_app_context(EmbeddedAssets assets);

// The body of the context thread.
AppContext run_context_builder(EmbeddedAssets assets);

inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;

using ContextBuilder = std::function<AppContext(EmbeddedAssets)>;

// Builds the context on a new thread with an 8 MiB stack and joins it at once. When the thread
// cannot be created, prints "unable to create thread with 8MiB stack: <error>" and exits with 101;
// when the builder fails (an exception), prints one line saying so and exits with 101.
AppContext build_app_context_on_thread(EmbeddedAssets assets,
                                       const ContextBuilder& builder = run_context_builder);

}  // namespace lark::config
