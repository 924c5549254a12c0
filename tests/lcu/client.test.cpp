/*
 * Tests the client for the local HTTPS API against FakeLeagueClient, a loopback TLS server with
 * scripted routes that records each request it gets. client_for builds an LcuClient from a
 * password and the fake's port, trusting the test root, and request drives one lcu_request to
 * completion. The tests cover the fixed allow list, which is checked before anything is sent,
 * placeholder filling, the Basic authorization value, TLS configuration, the mapping of statuses
 * to results, deadlines, certificate and cipher checks, and the connection slot that hands out
 * clients.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "fakes/fake_league_client.hpp"
#include "fakes/run_awaitable.hpp"
#include "fakes/test_certificates.hpp"
#include "lcu/allow_list.hpp"
#include "lcu/basic_auth.hpp"
#include "lcu/client.hpp"
#include "lcu/connection_slot.hpp"
#include "lcu/tls_config.hpp"

namespace lark::lcu {
namespace {

using fakes::FakeLeagueClient;
using fakes::FakeRoute;
using fakes::run_awaitable;
using fakes::test_certificates;
using namespace std::chrono_literals;

using RequestResult = LcuResult<std::optional<nlohmann::json>>;

// ASSERT_* cannot be used in a function that returns a value, hence EXPECT_TRUE; a failed build is
// still recorded against the test.
LcuClient client_for(const FakeLeagueClient& fake, std::string password = "secret") {
  auto client = build_lcu_client({std::move(password), fake.port()}, test_certificates().root_pem);
  EXPECT_TRUE(client.ok());
  return std::move(client).value();
}

RequestResult request(const LcuClient& client, LcuMethod method, std::string path,
                      std::optional<nlohmann::json> body = std::nullopt) {
  return run_awaitable(lcu_request(client, method, std::move(path), std::move(body)));
}

// Matching is exact on method and path: a trailing slash, a query mark, a doubled slash, upper
// case or a percent escape each fail. A perks page id must be all decimal digits: 007 and twenty
// 7s pass, while twenty-one digits, none, a letter or a sign fail. The literal {id} is refused for
// item sets.
TEST(LcuEndpointAllowed, FollowsTheFixedList) {
  const std::string twenty(20, '7');
  struct Row {
    LcuMethod method;
    std::string path;
    bool allowed;
  };
  const std::vector<Row> rows = {
      {LcuMethod::GET, "/lol-champ-select/v1/session", true},
      {LcuMethod::POST, "/lol-champ-select/v1/session", false},
      {LcuMethod::GET, "/lol-gameflow/v1/session", true},
      {LcuMethod::GET, "/riotclient/region-locale", true},
      {LcuMethod::GET, "/lol-gameflow/v1/gameflow-phase", true},
      {LcuMethod::GET, "/lol-champ-select/v1/pickable-champion-ids", true},
      {LcuMethod::GET, "/lol-perks/v1/pages", true},
      {LcuMethod::POST, "/lol-perks/v1/pages", true},
      {LcuMethod::PUT, "/lol-perks/v1/pages", false},
      {LcuMethod::GET, "/lol-perks/v1/inventory", true},
      {LcuMethod::Delete, "/lol-perks/v1/pages/" + twenty, true},
      {LcuMethod::Delete, "/lol-perks/v1/pages/007", true},
      {LcuMethod::Delete, "/lol-perks/v1/pages/" + twenty + "7", false},
      {LcuMethod::Delete, "/lol-perks/v1/pages/", false},
      {LcuMethod::Delete, "/lol-perks/v1/pages/12a4", false},
      {LcuMethod::Delete, "/lol-perks/v1/pages/-1", false},
      {LcuMethod::Delete, "/lol-perks/v1/pages/1234/", false},
      {LcuMethod::GET, "/lol-summoner/v1/current-summoner", true},
      {LcuMethod::GET, "/lol-item-sets/v1/item-sets/42/sets", true},
      {LcuMethod::PUT, "/lol-item-sets/v1/item-sets/42/sets", true},
      {LcuMethod::Delete, "/lol-item-sets/v1/item-sets/42/sets", false},
      {LcuMethod::PUT, "/lol-item-sets/v1/item-sets/{id}/sets", false},
      {LcuMethod::GET, "/lol-perks/v1/pages?", false},
      {LcuMethod::GET, "/lol-perks/v1/pages/", false},
      {LcuMethod::GET, "//lol-perks/v1/pages", false},
      {LcuMethod::GET, "/lol-perks/v1//pages", false},
      {LcuMethod::GET, "/LOL-perks/v1/pages", false},
      {LcuMethod::GET, "/lol-perks/v1/%70ages", false},
      {LcuMethod::GET, "/lol-champ-select/v1/session/", false},
      {LcuMethod::GET, "", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(lcu_endpoint_allowed(row.method, row.path), row.allowed)
        << lcu_method_name(row.method) << " " << row.path;
  }
}

// Every placeholder is replaced, including two in one path, a path without one is returned
// unchanged, and the full uint64 range is written in decimal.
TEST(FillPathId, ReplacesEveryPlaceholderWithTheDecimalId) {
  EXPECT_EQ(fill_path_id("/lol-item-sets/v1/item-sets/{id}/sets", 42),
            "/lol-item-sets/v1/item-sets/42/sets");
  EXPECT_EQ(fill_path_id("/lol-perks/v1/pages/{id}", 0), "/lol-perks/v1/pages/0");
  EXPECT_EQ(fill_path_id("/{id}/{id}", 18446744073709551615ull),
            "/18446744073709551615/18446744073709551615");
  EXPECT_EQ(fill_path_id("/none", 7), "/none");
}

// Expected values are compared whole, padding included, for an empty password, a short one, and
// one with non-ASCII bytes and + and / characters.
TEST(LcuBasicAuth, EncodesRiotAndThePassword) {
  EXPECT_EQ(lcu_basic_auth("secret"), "Basic cmlvdDpzZWNyZXQ=");
  EXPECT_EQ(lcu_basic_auth(""), "Basic cmlvdDo=");
  EXPECT_EQ(lcu_basic_auth("ab"), "Basic cmlvdDphYg==");
  EXPECT_EQ(lcu_basic_auth("a+/\xC3\xA9"), "Basic cmlvdDphKy/DqQ==");
}

// The bool chooses whether ALPN is offered, as the last two checks show. Any extra PEM that does
// not read, whether empty, not PEM, or a PEM block with a bad body, gives a Tls error.
TEST(LcuTlsConfig, RefusesUnreadableRoots) {
  EXPECT_TRUE(lcu_tls_config(true).ok()) << "the built-in League root reads";
  EXPECT_TRUE(lcu_tls_config(false, test_certificates().root_pem).ok());
  for (std::string pem :
       {std::string(), std::string("not a certificate"),
        std::string("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n")}) {
    auto config = lcu_tls_config(true, pem);
    ASSERT_FALSE(config.ok()) << pem;
    EXPECT_EQ(config.error().kind, LcuErrorKind::Tls);
  }
  auto with_alpn = lcu_tls_config(true, test_certificates().root_pem);
  auto without_alpn = lcu_tls_config(false, test_certificates().root_pem);
  EXPECT_TRUE(with_alpn.value()->offers_alpn());
  EXPECT_FALSE(without_alpn.value()->offers_alpn());
}

// 200 or 204 with an empty body gives the JSON null. A 200 body must be exactly one JSON value,
// with surrounding whitespace allowed. 404 gives an empty optional and no error. 500, 401 and 302
// give a Status error carrying the status and the path.
TEST(LcuRequest, AnswersFollowTheStatusRules) {
  FakeLeagueClient fake;
  const LcuClient client = client_for(fake);
  struct Row {
    std::string name;
    FakeRoute route;
    std::optional<std::string> value;  // the JSON value returned, as compact text
    bool nothing = false;              // 404: no value and no error
    std::optional<LcuErrorKind> error = std::nullopt;
  };
  const std::vector<Row> rows = {
      {"200 JSON", {200, R"( {"a":[1,2],"b":"x"} )"}, R"({"a":[1,2],"b":"x"})"},
      {"200 empty", {200, ""}, "null"},
      {"204", {204, ""}, "null"},
      {"200 string", {200, R"("ChampSelect")"}, R"("ChampSelect")"},
      {"200 not JSON", {200, "<html>"}, std::nullopt, false, LcuErrorKind::Json},
      {"200 trailing text", {200, "{} {}"}, std::nullopt, false, LcuErrorKind::Json},
      {"404", {404, "{\"message\":\"no\"}"}, std::nullopt, true},
      {"500", {500, "{}"}, std::nullopt, false, LcuErrorKind::Status},
      {"401", {401, ""}, std::nullopt, false, LcuErrorKind::Status},
      {"302", {302, ""}, std::nullopt, false, LcuErrorKind::Status},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The one route is scripted again for each row, so a single client serves every case.
    fake.set_route("GET", "/lol-gameflow/v1/session", row.route);
    const auto result = request(client, LcuMethod::GET, "/lol-gameflow/v1/session");
    if (row.error) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().kind, *row.error);
      if (*row.error == LcuErrorKind::Status) {
        EXPECT_EQ(result.error().status, row.route.status);
        EXPECT_EQ(result.error().path, "/lol-gameflow/v1/session");
      }
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error().message;
    if (row.nothing) {
      EXPECT_FALSE(result.value().has_value());
    } else {
      ASSERT_TRUE(result.value().has_value());
      EXPECT_EQ(result.value()->dump(), *row.value);
    }
  }
}

TEST(LcuRequest, SendsExactlyTheAllowedRequestWithItsHeaders) {
  FakeLeagueClient fake;
  // A password containing : and @ checks that the header is built from the password as given.
  const LcuClient client = client_for(fake, "p@ss:word");
  fake.set_route("PUT", "/lol-item-sets/v1/item-sets/42/sets", {201, ""});
  fake.set_json_route("/lol-perks/v1/pages", "[]");

  ASSERT_TRUE(request(client, LcuMethod::PUT, "/lol-item-sets/v1/item-sets/42/sets",
                      nlohmann::json{{"title", "x"}, {"blocks", nlohmann::json::array()}})
                  .ok());
  ASSERT_TRUE(request(client, LcuMethod::GET, "/lol-perks/v1/pages").ok());

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(client.base_address, "https://127.0.0.1:" + std::to_string(fake.port()));
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].target, "/lol-item-sets/v1/item-sets/42/sets");
  EXPECT_EQ(requests[0].header("Authorization"), lcu_basic_auth("p@ss:word"));
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // The body is sent compactly with its keys sorted, blocks before title, whatever order the
  // literal used.
  EXPECT_EQ(requests[0].body, R"({"blocks":[],"title":"x"})");
  EXPECT_EQ(requests[1].method, "GET");
  // A GET with no body sends neither Content-Type nor Content-Length.
  EXPECT_EQ(requests[1].header("Content-Type"), "");
  EXPECT_EQ(requests[1].header("Content-Length"), "");
  EXPECT_EQ(requests[1].body, "");
}

TEST(LcuRequest, RefusesPathsOffTheListWithoutSendingAnything) {
  FakeLeagueClient fake;
  const LcuClient client = client_for(fake);
  const auto result = request(client, LcuMethod::POST, "/lol-champ-select/v1/session");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, LcuErrorKind::NotAllowed);
  EXPECT_EQ(result.error().message, "POST /lol-champ-select/v1/session");
  EXPECT_FALSE(request(client, LcuMethod::GET, "/lol-perks/v1/pages?x=1").ok());
  // The refusals happen before any connection: the fake recorded nothing.
  EXPECT_TRUE(fake.requests().empty());
}

TEST(LcuRequest, OneDeadlineBoundsASilentClient) {
  FakeLeagueClient fake;
  LcuClient client = client_for(fake);
  // 5000 ms is the default. It is cut to 300 ms so the test does not wait out the route's 3000 ms
  // delay.
  EXPECT_EQ(client.request_timeout, 5000ms);
  client.request_timeout = 300ms;
  fake.set_route("GET", "/lol-gameflow/v1/session", {200, "{}", 3000ms});
  const auto result = request(client, LcuMethod::GET, "/lol-gameflow/v1/session");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, LcuErrorKind::Http);
  // unanswered tells a request that went out and got no reply from one that never got an answer
  // started. It is true for the slow route and false for the stalled TLS handshake and the
  // cut-short body below.
  EXPECT_TRUE(result.error().unanswered) << "the client took the request and did not answer";

  fakes::FakeLeagueClientOptions stalled;
  stalled.handshake = fakes::FakeHandshake::StallTls;
  FakeLeagueClient silent(stalled);
  LcuClient silent_client = client_for(silent);
  silent_client.request_timeout = 300ms;
  const auto stalled_result = request(silent_client, LcuMethod::GET, "/lol-gameflow/v1/session");
  ASSERT_FALSE(stalled_result.ok());
  EXPECT_EQ(stalled_result.error().kind, LcuErrorKind::Http);
  EXPECT_FALSE(stalled_result.error().unanswered) << "no request went out";

  // An answer cut off before its announced length is a broken connection, not a slow client.
  fake.set_route("GET", "/lol-gameflow/v1/gameflow-phase", {200, R"("Lobby")"},
                 fakes::FakeDelivery{{}, 2, 10ms, 100});
  const auto cut = request(client, LcuMethod::GET, "/lol-gameflow/v1/gameflow-phase");
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().kind, LcuErrorKind::Http);
  EXPECT_FALSE(cut.error().unanswered) << cut.error().message;
}

// On a pool of threads, as the commands run, a request's deadline and its own reads finish at
// nearly the same moment: whichever wins, the request ends once (the thread sanitizer build
// checks that the two never touch the stream at the same time).
TEST(LcuRequest, DeadlinesRaceAnswersOnAThreadPool) {
  FakeLeagueClient fake;
  LcuClient client = client_for(fake);
  // An 80 ms deadline against a 75 ms answer makes both outcomes likely. 24 coroutines share four
  // threads, and each result adds to exactly one counter, so the total must be 24.
  client.request_timeout = 80ms;
  fake.set_route("GET", "/lol-gameflow/v1/session", {200, "{}", 75ms});
  boost::asio::io_context pool;
  std::atomic<int> answered{0}, timed_out{0};
  for (int i = 0; i < 24; ++i) {
    boost::asio::co_spawn(
        pool,
        [&]() -> boost::asio::awaitable<void> {
          auto result = co_await lcu_request(client, LcuMethod::GET, "/lol-gameflow/v1/session");
          ++(result.ok() ? answered : timed_out);
        },
        boost::asio::detached);
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { pool.run(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered + timed_out, 24);
}

// Only a leaf that chains to the test root, is in date and names the loopback IP is accepted. On
// each refusal the fake records no request, so the failure comes in the handshake, before any HTTP
// is sent.
TEST(LcuRequest, TrustsOnlyAGoodLeafForTheLoopbackAddress) {
  const auto& certs = test_certificates();
  struct Row {
    std::string name;
    fakes::CertificateFiles leaf;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"good leaf", certs.good_leaf, true},
      {"leaf from another root", certs.other_root_leaf, false},
      {"expired leaf", certs.expired_leaf, false},
      {"leaf without the IP address", certs.no_ip_leaf, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::FakeLeagueClientOptions options;
    options.certificate = fakes::FakeServerCertificate{row.leaf.certificate, row.leaf.key};
    FakeLeagueClient fake(options);
    fake.set_json_route("/lol-gameflow/v1/gameflow-phase", R"("Lobby")");
    const auto result =
        request(client_for(fake), LcuMethod::GET, "/lol-gameflow/v1/gameflow-phase");
    EXPECT_EQ(result.ok(), row.accepted);
    if (!row.accepted) {
      EXPECT_EQ(result.error().kind, LcuErrorKind::Http);
      EXPECT_TRUE(fake.requests().empty());
    }
  }
  // The built-in League root does not trust the test root either.
  FakeLeagueClient fake;
  // Built with no extra root, the client relies on its built-in root alone, which does not sign
  // the test leaf.
  auto league_client = build_lcu_client({"secret", fake.port()});
  ASSERT_TRUE(league_client.ok());
  EXPECT_FALSE(request(league_client.value(), LcuMethod::GET, "/lol-gameflow/v1/session").ok());
}

TEST(LcuRequest, SpeaksOnlyTheChosenSuitesAndGroups) {
  struct Row {
    std::string name;
    fakes::FakeTlsSettings tls;
    bool accepted;
  };
  // TLS 1.2 rows pass only with the two AEAD suites and the CBC suite is refused. Under TLS 1.3, a
  // server limited to P-384 connects and one limited to P-521 does not.
  const std::vector<Row> rows = {
      {"TLS 1.3", {}, true},
      {"TLS 1.2 ECDHE-ECDSA AES-128-GCM", {true, "ECDHE-ECDSA-AES128-GCM-SHA256", ""}, true},
      {"TLS 1.2 ECDHE-ECDSA ChaCha20", {true, "ECDHE-ECDSA-CHACHA20-POLY1305", ""}, true},
      {"TLS 1.2 CBC suite", {true, "ECDHE-ECDSA-AES128-SHA256", ""}, false},
      {"TLS 1.3 with P-521 only", {false, "", "P-521"}, false},
      {"TLS 1.3 with P-384 only", {false, "", "P-384"}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::FakeLeagueClientOptions options;
    options.tls = row.tls;
    FakeLeagueClient fake(options);
    fake.set_json_route("/lol-gameflow/v1/gameflow-phase", R"("Lobby")");
    const auto result =
        request(client_for(fake), LcuMethod::GET, "/lol-gameflow/v1/gameflow-phase");
    EXPECT_EQ(result.ok(), row.accepted) << (result.ok() ? "" : result.error().message);
  }
}

// lcu_client_from_slot builds a client from the slot's credentials, or gives NotConnected while
// the slot is empty or cleared. The last request shows that a client built before the clear still
// works.
TEST(LcuConnectionSlot, GivesAClientOnlyWhileFilled) {
  FakeLeagueClient fake;
  fake.set_json_route("/lol-gameflow/v1/gameflow-phase", R"("Lobby")");
  LcuConnectionSlot slot;
  const auto& pem = test_certificates().root_pem;

  auto empty = lcu_client_from_slot(slot, pem);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().kind, LcuErrorKind::NotConnected);

  set_lcu_connection(slot, LcuCredentials{"secret", fake.port()});
  auto filled = lcu_client_from_slot(slot, pem);
  ASSERT_TRUE(filled.ok());
  EXPECT_EQ(filled->authorization, lcu_basic_auth("secret"));

  clear_lcu_connection(slot);
  auto cleared = lcu_client_from_slot(slot, pem);
  ASSERT_FALSE(cleared.ok());
  EXPECT_EQ(cleared.error().kind, LcuErrorKind::NotConnected);
  // A client taken before the clear stays usable.
  EXPECT_TRUE(request(filled.value(), LcuMethod::GET, "/lol-gameflow/v1/gameflow-phase").ok());
}

}  // namespace
}  // namespace lark::lcu
