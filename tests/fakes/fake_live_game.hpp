#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_league_client.hpp"

namespace lark::fakes {

// One scripted answer of the fake game. With `raw`, those bytes are written as they stand and
// the connection is closed (for answers that break off).
struct FakeLiveRoute {
  FakeLiveRoute(unsigned status = 200, std::string body = {},
                std::chrono::milliseconds delay = std::chrono::milliseconds(0))
      : status(status), body(std::move(body)), delay(delay) {}
  static FakeLiveRoute raw_answer(std::string bytes) {
    FakeLiveRoute route;
    route.raw = std::move(bytes);
    return route;
  }

  unsigned status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};
  std::optional<std::string> raw;
};

struct FakeLiveGameOptions {
  std::uint16_t port = 0;                            // 0: an ephemeral port
  std::optional<FakeServerCertificate> certificate;  // empty: the good test leaf
};

// A stand-in for the game's live-client data API: HTTPS on loopback, served from its own thread.
// Routes are keyed by the whole request target (path and query); unknown ones answer 404.
class FakeLiveGame {
 public:
  // Throws when the port cannot be bound.
  explicit FakeLiveGame(FakeLiveGameOptions options = {});
  ~FakeLiveGame();
  FakeLiveGame(const FakeLiveGame&) = delete;
  FakeLiveGame& operator=(const FakeLiveGame&) = delete;

  std::uint16_t port() const;
  std::string base_address() const;  // "https://127.0.0.1:<port>"

  void set_route(std::string target, FakeLiveRoute route);
  std::vector<FakeRequest> requests() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace lark::fakes
