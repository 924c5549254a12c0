// A stand-in League client for end-to-end runs: serves the scenario's routes over HTTPS, writes a
// lockfile, and plays the scenario's WebSocket frames to every client that subscribes.
//
//   lark-fake-league-client --scenario FILE --lockfile-dir DIR [--certs-dir DIR] [--plays N]
//                           [--account] [--gate-dir DIR]
//
// With --account it also serves a signed-in account (summoner, rune pages, item sets) for the
// import and identity commands. A frame item {"gate": NAME} holds the frames after it until the
// file NAME exists in the --gate-dir folder, so a driver can wait for what the program shows
// before the scenario goes on; without --gate-dir gates are passed at once.
//
// It prints the port and the test root certificate to trust, then runs until interrupted (or
// until it has played the frames N times).
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "fakes/fake_account_routes.hpp"
#include "fakes/fake_league_client.hpp"
#include "fakes/lockfile_writer.hpp"
#include "fakes/test_certificates.hpp"

namespace {

using lark::fakes::FakeFrame;
using lark::fakes::FakeLeagueClient;
using lark::fakes::FakeRoute;
using namespace std::chrono_literals;

std::atomic<bool> g_stop{false};
void on_signal(int) {
  g_stop = true;
}

int usage() {
  std::cerr << "usage: lark-fake-league-client --scenario FILE --lockfile-dir DIR "
               "[--certs-dir DIR] [--plays N] [--account] [--gate-dir DIR]\n";
  return 2;
}

std::string body_text(const nlohmann::json& route) {
  if (route.contains("rawBody")) return route.at("rawBody").get<std::string>();
  if (route.contains("body")) return route.at("body").dump();
  return {};
}

// One scenario frame: an event {uri, eventType, data}, or {text}, {binary}, {ping}, {close},
// {drop}.
FakeFrame read_frame(const nlohmann::json& item) {
  FakeFrame frame;
  if (item.contains("uri")) {
    frame = FakeFrame::event(item.at("uri").get<std::string>(), item.value("eventType", "Update"),
                             item.contains("data") ? item.at("data").dump() : "null");
  } else if (item.contains("text")) {
    frame = FakeFrame::text(item.at("text").get<std::string>());
  } else if (item.contains("binary")) {
    frame = FakeFrame::binary(item.at("binary").get<std::string>());
  } else if (item.contains("ping")) {
    frame = FakeFrame::ping();
  } else if (item.contains("close")) {
    const auto& code = item.at("close");
    frame = code.is_null() ? FakeFrame::close()
                           : FakeFrame::close(static_cast<std::uint16_t>(code.get<int>()));
  } else if (item.contains("drop")) {
    frame = FakeFrame::drop();
  } else {
    throw std::runtime_error("a frame needs uri, text, binary, ping, close or drop");
  }
  frame.delay = std::chrono::milliseconds(item.value("afterMs", 0));
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scenario_path;
  std::string lockfile_dir;
  std::string certs_dir;
  long plays = 0;  // 0: forever
  bool account = false;
  std::string gate_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (arg == "--scenario")
      scenario_path = next();
    else if (arg == "--lockfile-dir")
      lockfile_dir = next();
    else if (arg == "--certs-dir")
      certs_dir = next();
    else if (arg == "--plays")
      plays = std::stol(next());
    else if (arg == "--account")
      account = true;
    else if (arg == "--gate-dir")
      gate_dir = next();
    else
      return usage();
  }
  if (scenario_path.empty() || lockfile_dir.empty()) return usage();

  try {
    std::ifstream in(scenario_path);
    if (!in) throw std::runtime_error("cannot read " + scenario_path);
    const nlohmann::json scenario = nlohmann::json::parse(in);

    lark::fakes::TestCertificates certs = certs_dir.empty()
                                              ? lark::fakes::test_certificates()
                                              : lark::fakes::make_test_certificates(certs_dir);
    lark::fakes::FakeLeagueClientOptions options;
    options.certificate =
        lark::fakes::FakeServerCertificate{certs.good_leaf.certificate, certs.good_leaf.key};
    FakeLeagueClient fake(options);
    for (const auto& route : scenario.value("routes", nlohmann::json::array())) {
      fake.set_route(route.value("method", "GET"), route.at("path").get<std::string>(),
                     FakeRoute{route.value("status", 200u), body_text(route),
                               std::chrono::milliseconds(route.value("delayMs", 0))});
    }
    if (account) {
      // A scenario may narrow the account's rune page slots ({"account": {"ownedPageCount": N}}).
      lark::fakes::FakeAccount fake_account;
      if (scenario.contains("account")) {
        fake_account.owned_page_count =
            scenario.at("account").value("ownedPageCount", fake_account.owned_page_count);
      }
      lark::fakes::serve_account(fake, fake_account);
    }
    // The frames in parts: each part after the first waits for its gate.
    struct Part {
      std::string gate;
      std::vector<FakeFrame> frames;
    };
    std::vector<Part> parts(1);
    for (const auto& item : scenario.value("frames", nlohmann::json::array())) {
      if (item.contains("gate")) {
        parts.push_back(Part{item.at("gate").get<std::string>(), {}});
      } else {
        parts.back().frames.push_back(read_frame(item));
      }
    }
    const std::string password = scenario.value("password", "fake-password");
    lark::fakes::write_lockfile(lockfile_dir, fake.port(), password);

    std::cout << "port: " << fake.port() << "\n"
              << "lockfile: " << (std::filesystem::path(lockfile_dir) / "lockfile").string() << "\n"
              << "trusted root: " << certs.root_pem_file.string() << "\n"
              << std::flush;

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::size_t subscriptions_seen = 0;
    for (long played = 0; !g_stop && (plays == 0 || played < plays);) {
      // Every client subscribes to the four followed resources before it reads.
      if (!fake.wait_for_websocket_messages(subscriptions_seen + 4, 200ms)) continue;
      subscriptions_seen = fake.websocket_messages().size();
      const std::size_t opened = fake.websockets_opened();
      ++played;
      std::cout << "playing the scenario to client " << opened << "\n" << std::flush;
      bool ended = false;
      for (const auto& part : parts) {
        if (!part.gate.empty() && !gate_dir.empty()) {
          const auto file = std::filesystem::path(gate_dir) / part.gate;
          while (!g_stop && !ended && !std::filesystem::exists(file)) {
            ended = fake.wait_for_websocket_end(100ms);
          }
          if (g_stop || ended) break;
          std::cout << "gate " << part.gate << " passed\n" << std::flush;
        }
        fake.push_frames(part.frames);
      }
      while (!g_stop && !ended && !fake.wait_for_websocket_end(200ms)) {
      }
    }
    std::filesystem::remove(std::filesystem::path(lockfile_dir) / "lockfile");
  } catch (const std::exception& e) {
    std::cerr << "lark-fake-league-client: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
