// A stand-in League client for end-to-end runs: serves the scenario's routes over HTTPS, writes a
// lockfile, and plays the scenario's WebSocket frames to every client that subscribes.
//
//   lark-fake-league-client --scenario FILE --lockfile-dir DIR [--certs-dir DIR] [--plays N]
//                           [--account] [--gate-dir DIR] [--stale-lockfile-ms MS]
//                           [--freeze-on-usr1 MS]
//
// With --account it also serves a signed-in account (summoner, rune pages, item sets) for the
// import and identity commands. A frame item {"gate": NAME} holds the frames after it until the
// file NAME exists in the --gate-dir folder, so a driver can wait for what the program shows
// before the scenario goes on; without --gate-dir gates are passed at once. With --stale-lockfile-ms it first leaves, for that long, the
// lockfile of a client that has gone (a closed port, another password), and only then writes its
// own; a SIGUSR2 ends that wait early. With --freeze-on-usr1 a SIGUSR1 freezes it for that long (a test freezes it once the
// program under test shows what it should).
//
// Misbehaviour is scripted in the scenario: routes answer any status or raw body (a 5xx, an empty
// or non-JSON body, a record with a null field), answer only after "delayMs" (longer than the
// client waits: never), or fail for "failForMs" after the lockfile is written (with "failStatus",
// 503 unless given, and an empty body) and answer normally from then on, printing
// "healed: <path>" at that moment; frames may freeze the fake, send a close frame
// and hold the connection, grow an event past a size, or break UTF-8. A frame with "onPlays" is
// played only to the clients of those plays (1 is the first client that subscribes). With
// "hangOnceOpen": true it hangs for good once a client's WebSocket has opened: it still completes
// TLS and reads requests, but answers none, and sends no frame and no pong.
//
// It prints the port and the test root certificate to trust, then runs until interrupted (or
// until it has played the frames N times). A certificate set already in --certs-dir is reused, so
// that a fake started again keeps the root its clients were told to trust.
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
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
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
std::atomic<bool> g_freeze{false};
std::atomic<bool> g_renew{false};
void on_signal(int) {
  g_stop = true;
}
void on_freeze_signal(int) {
  g_freeze = true;
}
void on_renew_signal(int) {
  g_renew = true;
}

int usage() {
  std::cerr << "usage: lark-fake-league-client --scenario FILE --lockfile-dir DIR "
               "[--certs-dir DIR] [--plays N] [--account] [--gate-dir DIR] [--stale-lockfile-ms MS] "
               "[--freeze-on-usr1 MS]\n";
  return 2;
}

std::string body_text(const nlohmann::json& route) {
  if (route.contains("rawBody")) return route.at("rawBody").get<std::string>();
  if (route.contains("body")) return route.at("body").dump();
  return {};
}

// Bytes written as hexadecimal digits: a text frame that JSON cannot carry (not UTF-8).
std::string from_hex(const std::string& hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::runtime_error("textHex holds a character that is no hexadecimal digit");
  };
  if (hex.size() % 2 != 0) throw std::runtime_error("textHex needs an even number of digits");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  }
  return bytes;
}

std::optional<std::uint16_t> close_code(const nlohmann::json& code) {
  if (code.is_null()) return std::nullopt;
  return static_cast<std::uint16_t>(code.get<int>());
}

// One scenario frame: an event {uri, eventType, data} (grown to "padTo" bytes when given), or
// {text}, {binary}, {ping}, {close}, {drop}, {freeze: ms, 0 for good}, {closeHold: code or null},
// {invalidUtf8}, {textHex} (any bytes as a text frame).
FakeFrame read_frame(const nlohmann::json& item) {
  FakeFrame frame;
  if (item.contains("uri")) {
    const std::string uri = item.at("uri").get<std::string>();
    const std::string type = item.value("eventType", "Update");
    const std::string data = item.contains("data") ? item.at("data").dump() : "null";
    frame = item.contains("padTo")
                ? FakeFrame::padded_event(uri, type, data, item.at("padTo").get<std::size_t>())
                : FakeFrame::event(uri, type, data);
  } else if (item.contains("freeze")) {
    frame = FakeFrame::freeze(std::chrono::milliseconds(item.at("freeze").get<long>()));
  } else if (item.contains("closeHold")) {
    frame = FakeFrame::close_hold(close_code(item.at("closeHold")));
  } else if (item.contains("invalidUtf8")) {
    frame = FakeFrame::invalid_utf8();
  } else if (item.contains("text")) {
    frame = FakeFrame::text(item.at("text").get<std::string>());
  } else if (item.contains("textHex")) {
    frame = FakeFrame::text(from_hex(item.at("textHex").get<std::string>()));
  } else if (item.contains("binary")) {
    frame = FakeFrame::binary(item.at("binary").get<std::string>());
  } else if (item.contains("ping")) {
    frame = FakeFrame::ping();
  } else if (item.contains("close")) {
    frame = FakeFrame::close(close_code(item.at("close")));
  } else if (item.contains("drop")) {
    frame = FakeFrame::drop();
  } else {
    throw std::runtime_error(
        "a frame needs uri, text, binary, ping, close, drop, freeze, closeHold, invalidUtf8 or textHex");
  }
  frame.delay = std::chrono::milliseconds(item.value("afterMs", 0));
  return frame;
}

bool played_on(const nlohmann::json& item, long play) {
  if (!item.contains("onPlays")) return true;
  for (const auto& n : item.at("onPlays")) {
    if (n.get<long>() == play) return true;
  }
  return false;
}

// A port that nothing listens on any more: what a lockfile left by a dead client names.
std::uint16_t closed_port() {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::acceptor acceptor(
      ioc, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

}  // namespace

int main(int argc, char** argv) {
  std::string scenario_path;
  std::string lockfile_dir;
  std::string certs_dir;
  long plays = 0;  // 0: forever
  bool account = false;
  std::string gate_dir;
  long stale_lockfile_ms = 0;
  long freeze_ms = 0;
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
    else if (arg == "--stale-lockfile-ms")
      stale_lockfile_ms = std::stol(next());
    else if (arg == "--freeze-on-usr1")
      freeze_ms = std::stol(next());
    else
      return usage();
  }
  if (scenario_path.empty() || lockfile_dir.empty()) return usage();

  try {
    std::ifstream in(scenario_path);
    if (!in) throw std::runtime_error("cannot read " + scenario_path);
    const nlohmann::json scenario = nlohmann::json::parse(in);

    lark::fakes::TestCertificates certs;
    const std::filesystem::path kept(certs_dir);
    if (certs_dir.empty()) {
      certs = lark::fakes::test_certificates();
    } else if (std::filesystem::exists(kept / "root.pem") &&
               std::filesystem::exists(kept / "leaf.pem") &&
               std::filesystem::exists(kept / "leaf.key")) {
      certs.root_pem_file = kept / "root.pem";
      certs.good_leaf = {kept / "leaf.pem", kept / "leaf.key"};
    } else {
      certs = lark::fakes::make_test_certificates(certs_dir);
    }
    lark::fakes::FakeLeagueClientOptions options;
    options.certificate =
        lark::fakes::FakeServerCertificate{certs.good_leaf.certificate, certs.good_leaf.key};
    FakeLeagueClient fake(options);
    // Routes that fail for a while: their good answer goes in once the time has passed.
    struct Outage {
      std::string method, path;
      FakeRoute healthy;
      std::chrono::milliseconds lasting;
    };
    std::vector<Outage> outages;
    for (const auto& route : scenario.value("routes", nlohmann::json::array())) {
      const std::string method = route.value("method", "GET");
      const std::string path = route.at("path").get<std::string>();
      const FakeRoute answer{route.value("status", 200u), body_text(route),
                             std::chrono::milliseconds(route.value("delayMs", 0))};
      const long fail_ms = route.value("failForMs", 0L);
      if (fail_ms > 0) {
        fake.set_route(method, path, FakeRoute{route.value("failStatus", 503u), ""});
        outages.push_back({method, path, answer, std::chrono::milliseconds(fail_ms)});
      } else {
        fake.set_route(method, path, answer);
      }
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
    if (scenario.value("hangOnceOpen", false)) fake.hang_once_websocket_opens();
    const auto scenario_frames = scenario.value("frames", nlohmann::json::array());
    for (const auto& item : scenario_frames) {
      if (!item.contains("gate")) read_frame(item);  // a bad frame fails at start
    }
    const std::string password = scenario.value("password", "fake-password");

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    if (freeze_ms > 0) std::signal(SIGUSR1, on_freeze_signal);
    auto freeze_when_asked = [&] {
      if (!g_freeze.exchange(false)) return;
      fake.freeze(std::chrono::milliseconds(freeze_ms));
      std::cout << "frozen for " << freeze_ms << " ms\n" << std::flush;
    };
    std::cout << "port: " << fake.port() << "\n"
              << "trusted root: " << certs.root_pem_file.string() << "\n"
              << std::flush;
    if (stale_lockfile_ms > 0) {
      std::signal(SIGUSR2, on_renew_signal);
      const std::uint16_t stale_port = closed_port();
      lark::fakes::write_lockfile(lockfile_dir, stale_port, "stale-password");
      std::cout << "stale lockfile: port " << stale_port << "\n" << std::flush;
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stale_lockfile_ms);
      while (!g_stop && !g_renew && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
      }
    }
    lark::fakes::write_lockfile(lockfile_dir, fake.port(), password);
    std::cout << "lockfile: " << (std::filesystem::path(lockfile_dir) / "lockfile").string() << "\n"
              << std::flush;
    const auto outage_start = std::chrono::steady_clock::now();
    auto heal_when_due = [&] {
      const auto now = std::chrono::steady_clock::now();
      for (auto it = outages.begin(); it != outages.end();) {
        if (now - outage_start < it->lasting) {
          ++it;
          continue;
        }
        fake.set_route(it->method, it->path, it->healthy);
        std::cout << "healed: " << it->path << "\n" << std::flush;
        it = outages.erase(it);
      }
    };
    // What the fake checks between its waits, which are at most 200 ms long.
    auto tick = [&] {
      freeze_when_asked();
      heal_when_due();
    };

    std::size_t subscriptions_seen = 0;
    for (long played = 0; !g_stop && (plays == 0 || played < plays);) {
      // Every client subscribes to the four followed resources before it reads.
      tick();
      if (!fake.wait_for_websocket_messages(subscriptions_seen + 4, 200ms)) continue;
      subscriptions_seen = fake.websocket_messages().size();
      const std::size_t opened = fake.websockets_opened();
      // The frames in parts: each part after the first waits for its gate.
      struct Part {
        std::string gate;
        std::vector<FakeFrame> frames;
      };
      std::vector<Part> parts(1);
      for (const auto& item : scenario_frames) {
        if (item.contains("gate")) {
          parts.push_back(Part{item.at("gate").get<std::string>(), {}});
        } else if (played_on(item, played + 1)) {
          parts.back().frames.push_back(read_frame(item));
        }
      }
      ++played;
      std::cout << "playing the scenario to client " << opened << "\n" << std::flush;
      bool ended = false;
      for (auto& part : parts) {
        if (!part.gate.empty() && !gate_dir.empty()) {
          const auto file = std::filesystem::path(gate_dir) / part.gate;
          while (!g_stop && !ended && !std::filesystem::exists(file)) {
            tick();
            ended = fake.wait_for_websocket_end(100ms);
          }
          if (g_stop || ended) break;
          std::cout << "gate " << part.gate << " passed\n" << std::flush;
        }
        fake.push_frames(std::move(part.frames));
      }
      while (!g_stop && !ended && !fake.wait_for_websocket_end(200ms)) tick();
    }
    std::filesystem::remove(std::filesystem::path(lockfile_dir) / "lockfile");
  } catch (const std::exception& e) {
    std::cerr << "lark-fake-league-client: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
