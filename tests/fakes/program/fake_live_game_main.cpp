// A stand-in for a running game's live-client data API, for demonstrations against the fake League
// client: HTTPS on loopback with the fake client's test leaf, answering the active player and
// that player's items.
//
//   lark-fake-live-game --certs-dir DIR [--port N] [--player RIOT_ID] [--items ID,ID,...]
//
// DIR is the fake League client's certificate folder (leaf.pem, leaf.key), so the program that
// trusts the fake client's root trusts this game too. It runs until interrupted.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "fakes/fake_live_game.hpp"
#include "live/live_items.hpp"

namespace {

std::atomic<bool> g_stop{false};
void on_signal(int) {
  g_stop = true;
}

int usage() {
  std::cerr << "usage: lark-fake-live-game --certs-dir DIR [--port N] [--player RIOT_ID] "
               "[--items ID,ID,...]\n";
  return 2;
}

// "1056,3020" as the game's item list: [{"itemID":1056},{"itemID":3020}].
std::string items_body(const std::string& ids) {
  nlohmann::json list = nlohmann::json::array();
  std::stringstream in(ids);
  for (std::string id; std::getline(in, id, ',');) {
    if (!id.empty()) list.push_back({{"itemID", std::stoll(id)}});
  }
  return list.dump();
}

}  // namespace

int main(int argc, char** argv) {
  std::string certs_dir;
  long port = 2999;
  std::string player = "Lark Tester#EUW";
  std::string items;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (arg == "--certs-dir")
      certs_dir = next();
    else if (arg == "--port")
      port = std::stol(next());
    else if (arg == "--player")
      player = next();
    else if (arg == "--items")
      items = next();
    else
      return usage();
  }
  if (certs_dir.empty() || port <= 0 || port > 65535) return usage();

  try {
    const std::filesystem::path dir(certs_dir);
    lark::fakes::FakeLiveGameOptions options;
    options.port = static_cast<std::uint16_t>(port);
    options.certificate = lark::fakes::FakeServerCertificate{dir / "leaf.pem", dir / "leaf.key"};
    lark::fakes::FakeLiveGame game(options);
    game.set_route("/liveclientdata/activeplayername", {200, nlohmann::json(player).dump()});
    game.set_route("/liveclientdata/playeritems?riotId=" + lark::live::percent_encode(player),
                   {200, items_body(items)});
    std::cout << "live game: " << game.base_address() << "\n" << std::flush;

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } catch (const std::exception& e) {
    std::cerr << "lark-fake-live-game: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
