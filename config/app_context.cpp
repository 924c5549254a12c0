/*
 * Assembles the context read at start-up: fixed product settings and the main window, the updater
 * endpoint and key, the default window icon, package information carrying the program's version
 * parsed as a semantic version, and the command authority built from the permission catalog and
 * access table. build_app_context_on_thread runs a builder (build_app_context unless another is
 * given) on a pthread with kContextThreadStackSize of stack, passing the assets in and the result
 * or failure text out through a job struct. Either failure, creating the thread or the builder
 * throwing, ends the process with status 101, so a caller only ever receives a finished context.
 */
#include "config/app_context.hpp"

#include <pthread.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

namespace lark::config {
namespace {

constexpr std::string_view kProductName = "Larkspiral";
constexpr std::string_view kIdentifier = "app.larkspiral.desktop";
constexpr std::string_view kDescription = "Larkspiral desktop companion for League of Legends";
constexpr std::string_view kPackageName = "larkspiral-desktop";
constexpr std::string_view kUpdatePath = "/v1/updates/{{target}}/{{arch}}/{{current_version}}";

// from_chars must consume the whole text and fit in 64 bits, so "1a" or a value above
// 18446744073709551615 gives nothing; "0" alone passes, "01" does not.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  // Semantic versions allow no leading zeros and no sign.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits on dots and requires each part to be non-empty and made only of ASCII letters, digits and
// hyphens: "rc.1" passes, while "", ".rc", "rc." and "rc..1" fail.
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('.', start);
    std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty()) return false;
    for (char c : part)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
        return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// The first line of an exception's text, so the failure stays one line.
std::string first_line(const char* text) {
  std::string line(text);
  line = line.substr(0, line.find_first_of("\r\n"));
  return line;
}

// Lives on the caller's stack and reaches the thread by pointer; the caller joins before reading
// it, so the job outlives the thread. An empty result means failure holds the reason.
struct ContextThreadJob {
  const ContextBuilder* builder;
  EmbeddedAssets* assets;
  std::optional<AppContext> result;
  std::string failure;
};

void* context_thread_main(void* raw) {
  auto* job = static_cast<ContextThreadJob*>(raw);
  pthread_setname_np(pthread_self(), "app-context");
  // Catching everything keeps any exception from leaving the thread's entry function; only the
  // first line of its text is kept.
  try {
    job->result.emplace((*job->builder)(std::move(*job->assets)));
  } catch (const std::exception& e) {
    job->failure = first_line(e.what());
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

}  // namespace

WindowConfig main_window_config() {
  WindowConfig window;
  window.label = "main";
  window.url = "index.html";
  window.title = std::string(kProductName);
  window.width = 1180;
  window.height = 760;
  window.minWidth = 960;
  window.minHeight = 620;
  window.additionalBrowserArgs =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --disable-gpu "
      "--disable-gpu-compositing";
  return window;
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // Build metadata is cut off first, so in "1.2.3-rc.1+b-7" the metadata is "b-7" and only
  // "1.2.3-rc.1" is searched for the pre-release dash.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    if (!valid_identifiers(text.substr(plus + 1))) return std::nullopt;
    version.buildMetadata = std::string(text.substr(plus + 1));
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    if (!valid_identifiers(text.substr(dash + 1))) return std::nullopt;
    version.preRelease = std::string(text.substr(dash + 1));
    text = text.substr(0, dash);
  }
  const std::size_t dot1 = text.find('.');
  const std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : text.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) return std::nullopt;
  auto major = parse_number(text.substr(0, dot1));
  auto minor = parse_number(text.substr(dot1 + 1, dot2 - dot1 - 1));
  auto patch = parse_number(text.substr(dot2 + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

void warn_default_window_icon(std::string_view error) {
  std::cerr << "failed to load the default window icon from the application icon resource: "
            << error << std::endl;
}

AppContext build_app_context(EmbeddedAssets assets) {
  AppSettings settings;
  settings.productName = std::string(kProductName);
  settings.version = std::string(program_version());
  settings.identifier = std::string(kIdentifier);
  // Pushed first, so it is the window AppContext::mainWindow returns.
  settings.windows.push_back(main_window_config());
  settings.security = build_security_settings();
  settings.build = BuildSettings{.devUrl = "http://localhost:1420/", .frontendDist = "../dist"};
  settings.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
  settings.plugins.updater = UpdaterSettings{
      .endpoints = {std::string(server_origin()) + std::string(kUpdatePath)},
      .pubkey = std::string(updater_pubkey()),
      .windowsInstallMode = "passive",
  };

  AppContext context;
  context.settings = std::move(settings);
  context.assets = std::make_shared<const EmbeddedAssets>(std::move(assets));
  context.defaultWindowIcon = load_default_window_icon();

  std::optional<SemanticVersion> version = parse_semantic_version(program_version());
  // On the context thread this exception becomes a one-line message and exit status 101.
  if (!version) throw std::logic_error("the program's version is not a semantic version");
  context.packageInfo = PackageInfo{.name = std::string(kProductName),
                                    .version = std::move(*version),
                                    .authors = "",
                                    .description = kDescription,
                                    .packageName = kPackageName};

  PermissionCatalog catalog = build_permission_catalog();
  AccessTable table = build_access_table();
  context.authority = build_command_authority(std::move(catalog), std::move(table));
  context.globalApiScripts = std::nullopt;
  return context;
}

AppContext run_context_builder(EmbeddedAssets assets) {
  return build_app_context(std::move(assets));
}

AppContext build_app_context_on_thread(EmbeddedAssets assets, const ContextBuilder& builder) {
  // The thread reaches the builder and the assets through these pointers; the builder call moves
  // the assets out.
  ContextThreadJob job{&builder, &assets, std::nullopt, {}};

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // If the stack size is refused, pthread_create is skipped and that error code is the one
  // reported.
  int rc = pthread_attr_setstacksize(&attributes, kContextThreadStackSize);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attributes, &context_thread_main, &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::fflush(stderr);
    std::exit(101);
  }
  pthread_join(thread, nullptr);

  // An empty result means the builder threw; failure holds the first line of its text, or "unknown
  // error".
  if (!job.result) {
    std::fprintf(stderr, "the generated application context failed during its creation: %s\n",
                 job.failure.c_str());
    std::fflush(stderr);
    std::exit(101);
  }
  return std::move(*job.result);
}

}  // namespace lark::config
