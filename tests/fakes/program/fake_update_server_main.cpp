// A stand-in for the product server's update routes, on loopback HTTPS with a root made per run:
//   lark-fake-update-server --certs-dir DIR --route PATH=FILE [--slow-route PATH=FILE ...]
// Serves each FILE's bytes at PATH (GET); a slow route sends them in six parts, 0.3 s apart, so
// a download shows its progress. Prints "port: N" and "trusted root: FILE", then serves
// until it is stopped. A FILE is read again when it changes, so a test can swap a release.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_league_client.hpp"
#include "fakes/test_certificates.hpp"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int usage() {
  std::cerr << "usage: lark-fake-update-server --certs-dir DIR --route PATH=FILE [--slow-route PATH=FILE]\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string certs_dir;
  struct Route {
    std::string path, file;
    bool slow = false;
    std::filesystem::file_time_type loaded{};
    bool present = false;
  };
  std::vector<Route> routes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (arg == "--certs-dir") {
      certs_dir = next();
    } else if (arg == "--route" || arg == "--slow-route") {
      const auto route = next();
      const auto eq = route.find('=');
      if (eq == std::string::npos || route.empty() || route[0] != '/') return usage();
      routes.push_back({route.substr(0, eq), route.substr(eq + 1), arg == "--slow-route"});
    } else {
      return usage();
    }
  }
  if (certs_dir.empty() || routes.empty()) return usage();
  try {
    auto certs = lark::fakes::make_test_certificates(certs_dir);
    lark::fakes::FakeLeagueClientOptions options;
    options.certificate =
        lark::fakes::FakeServerCertificate{certs.good_leaf.certificate, certs.good_leaf.key};
    lark::fakes::FakeLeagueClient server(options);
    auto load = [&] {
      for (auto& route : routes) {
        std::error_code ec;
        const auto changed = std::filesystem::last_write_time(route.file, ec);
        if (!ec && route.present && changed == route.loaded) continue;
        if (ec && !route.present && route.loaded != decltype(route.loaded){}) continue;
        route.loaded = ec ? decltype(route.loaded){} : changed;
        route.present = !ec;
        std::ifstream in(route.file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        lark::fakes::FakeDelivery delivery;
        if (route.slow) {
          delivery.parts = 6;
          delivery.gap = std::chrono::milliseconds(300);
        }
        if (in) {
          server.set_route("GET", route.path,
                           {200, bytes.str(), {}, "application/octet-stream"}, delivery);
        } else {
          server.set_route("GET", route.path, {404, "", {}, ""});
        }
      }
    };
    load();
    std::cout << "port: " << server.port() << "\n"
              << "trusted root: " << certs.root_pem_file.string() << "\n"
              << std::flush;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    while (!g_stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      load();
    }
  } catch (const std::exception& e) {
    std::cerr << "fake update server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
