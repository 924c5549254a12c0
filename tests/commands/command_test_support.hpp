#pragma once
// Shared set-up of the command tests: a fake League client, a slot that points at it, and the
// import gate.
#include <string>
#include <vector>

#include "fakes/fake_league_client.hpp"
#include "fakes/run_awaitable.hpp"
#include "fakes/test_certificates.hpp"
#include "lcu/connection_slot.hpp"
#include "lcu/import/import_gate.hpp"

namespace lark::lcu::testing {

struct ClientFixture {
  fakes::FakeLeagueClient fake;
  LcuConnectionSlot slot;
  ImportGate gate;

  ClientFixture() { slot.set({"secret", fake.port()}); }

  const std::string& root() const { return fakes::test_certificates().root_pem; }

  // "GET /path" for every request the fake received, in order.
  std::vector<std::string> sent() const {
    std::vector<std::string> lines;
    for (const auto& r : fake.requests()) lines.push_back(r.method + " " + r.target);
    return lines;
  }
};

}  // namespace lark::lcu::testing
