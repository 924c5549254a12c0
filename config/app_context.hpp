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

// The default window icon: RGBA, 4 bytes a pixel, the top row first.
struct WindowIcon {
  std::vector<std::uint8_t> rgba;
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

// The program's own icon as its system gives it (Windows: icon group 32512 of the program file at
// the system's icon size; Linux: the picture built into the program). Absent, after
// `warn_default_window_icon`, when it cannot be read.
std::optional<WindowIcon> load_default_window_icon();
// The warning on standard error; the program goes on without the icon.
void warn_default_window_icon(std::string_view error);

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
