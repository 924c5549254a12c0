// The installed program in the update test: the real updater and the real Windows install step
// around a program that only logs. Built once per version (LARK_PROBE_VERSION); the setup
// programs install it as larkspiral.exe.
//   LARK_PROBE_LOG       file to append one line per event to
//   LARK_PROBE_ENDPOINT  the update endpoint (loopback HTTPS); none: only log the start
//   LARK_PROBE_PUBKEY    the signing key as the settings hold it
//   LARK_PROBE_ROOT      PEM file of the root that the server's certificate chains to
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "facilities/files.hpp"
#include "facilities/install_target.hpp"
#include "facilities/process.hpp"
#include "facilities/updater.hpp"
#include "fakes/run_awaitable.hpp"
#include "platform/windows/setup_program.hpp"
#include "windows_text/wide_text.hpp"

#include <windows.h>

using namespace lark;

namespace {

std::string env(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? platform::windows::to_utf8(value) : std::string();
}

void log(const std::string& line) {
  const std::string file = env(L"LARK_PROBE_LOG");
  if (file.empty()) return;
  std::ofstream out(platform::windows::path_from_utf8(file), std::ios::binary | std::ios::app);
  out << LARK_PROBE_VERSION << ' ' << line << '\n';
}

}  // namespace

int main() {
  const auto self = facilities::current_restart_command(facilities::running_program().value());
  std::string args;
  for (std::size_t i = 1; i < self.argv.size(); ++i) args += " " + self.argv[i];
  log("started:" + args);
  const std::string endpoint = env(L"LARK_PROBE_ENDPOINT");
  if (endpoint.empty()) return 0;

  facilities::UpdaterConfig config;
  config.settings.endpoints = {endpoint};
  config.settings.pubkey = env(L"LARK_PROBE_PUBKEY");
  config.settings.windowsInstallMode = "passive";
  config.currentVersion = LARK_PROBE_VERSION;
  config.platform = {"windows", "x86_64", "nsis"};
  config.installTarget = platform::windows::path_from_utf8(self.program);
  std::ifstream root(platform::windows::path_from_utf8(env(L"LARK_PROBE_ROOT")), std::ios::binary);
  std::stringstream pem;
  pem << root.rdbuf();
  config.trustedPem = pem.str();
  config.stallLimit = std::chrono::seconds(30);
  config.totalLimit = std::chrono::seconds(60);
  platform::windows::SetupLaunch launch;
  launch.install_mode = "passive";
  launch.restart_args = std::vector<std::string>(self.argv.begin() + 1, self.argv.end());
  launch.exit = [](int code) {
    log("ends for the setup program");
    ExitProcess(static_cast<UINT>(code));
  };
  config.installPackage = [launch](facilities::StagedFile& package) {
    return platform::windows::install_setup_program(package, launch);
  };
  facilities::Updater updater(std::move(config));

  auto offer = fakes::run_awaitable(updater.check());
  if (!offer.ok) {
    log("check failed: " + offer.error);
    return 1;
  }
  if (offer.value.is_null()) {
    log("no update");
    return 0;
  }
  log("offer " + offer.value["version"].get<std::string>());
  auto installed =
      fakes::run_awaitable(updater.download_and_install(offer.value["rid"].get<std::uint64_t>(), {}));
  if (!installed.ok) {
    log("install failed: " + installed.error);
    return 1;
  }
  return 0;
}
