/*
 * Tests live_own_items, which reads the active player's name from the local game's HTTPS endpoint,
 * percent-encodes it into the playeritems query and returns the item ids. A refused connection,
 * unverifiable TLS, or a player request that fails or hangs all read as null (no game). A
 * malformed player body, a broken items connection or a hanging items request is client_error.
 * read_live_items is strict about each entry's itemID but tolerates invalid bytes in other text,
 * and owned_item_ids drops ids of 0 or below.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "fakes/fake_live_game.hpp"
#include "fakes/run_awaitable.hpp"
#include "fakes/test_certificates.hpp"
#include "live/live_items.hpp"

namespace lark::live {
namespace {

using fakes::FakeLiveGame;
using fakes::FakeLiveRoute;
using fakes::run_awaitable;
using namespace std::chrono_literals;

const std::string kPlayer = "/liveclientdata/activeplayername";
// The player name Ahri#EUW, with # encoded as %23.
const std::string kItems = "/liveclientdata/playeritems?riotId=Ahri%23EUW";

// Trusts the test root certificate and renders either the items or the error word, so each row
// compares one string.
std::string ask(const std::string& base) {
  LiveGameOptions options;
  options.base_address = base;
  options.trusted_pem = fakes::test_certificates().root_pem;
  auto result = run_awaitable(live_own_items(options));
  return result.ok() ? write_live_items(result.value())
                     : std::string(lcu::command_error_word(result.error()));
}

TEST(PercentEncode, UnreservedBytesStayEveryOtherByteIsEncoded) {
  // Only ASCII letters, digits and - . _ ~ pass unchanged; every other byte, including each byte
  // of multi-byte UTF-8, NUL and DEL, becomes % plus two uppercase hex digits.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"Ahri Main#EUW", "Ahri%20Main%23EUW"},
      {"\xC3\xA9", "%C3%A9"},
      {"\xF0\x9F\x90\x89", "%F0%9F%90%89"},
      {"a+b/c?d=e&f%", "a%2Bb%2Fc%3Fd%3De%26f%25"},
      {std::string("\0\x7F", 2), "%00%7F"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(percent_encode(in), out);
}

TEST(LiveItemsReader, StrictEntriesLossyText) {
  struct Row {
    std::string body;
    std::optional<std::vector<std::int64_t>> ids;  // none: unreadable
  };
  const std::vector<Row> rows = {
      {R"([{"itemID":0},{"itemID":7,"slot":1},{"itemID":-5},[7]])",
       std::vector<std::int64_t>{7, 7}},
      {" [] \n", std::vector<std::int64_t>{}},
      {"[{\"itemID\":3,\"displayName\":\"bad \xFF byte\"}]", std::vector<std::int64_t>{3}},
      {R"([{"itemID":3,"itemID":4}])", std::nullopt},
      {R"([{"itemID":3,"\u0069temID":4}])", std::nullopt},
      {R"([{"itemID":3,"x":{"itemID":1,"itemID":2}}])", std::vector<std::int64_t>{3}},
      {R"([{"itemID":3.5}])", std::nullopt},
      {R"([{"itemID":3e0}])", std::nullopt},
      {R"([{"itemID":9223372036854775808}])", std::nullopt},
      {R"([{"count":1}])", std::nullopt},
      {R"([[7,8]])", std::nullopt},
      {R"([{"itemID":3}] x)", std::nullopt},
      {R"({"itemID":3})", std::nullopt},
  };
  for (const auto& row : rows) {
    auto items = read_live_items(row.body);
    ASSERT_EQ(items.has_value(), row.ids.has_value()) << row.body;
    if (items) {
      EXPECT_EQ(owned_item_ids(*items), *row.ids) << row.body;
    }
  }
}

TEST(LiveOwnItems, AnswersPerGameState) {
  struct Row {
    const char* what;
    std::optional<FakeLiveRoute> player;
    std::optional<FakeLiveRoute> items;
    std::string answer;
  };
  // Whitespace around the player name is accepted. A missing or 503 player route, or a missing
  // items route, is null, while a non-string or cut-off player body, a closed items connection or
  // a bad itemID is client_error.
  const std::vector<Row> rows = {
      {"items", FakeLiveRoute{200, "\"Ahri#EUW\""},
       FakeLiveRoute{200, R"([{"itemID":0},{"itemID":7},{"itemID":-5},{"itemID":7}])"}, "[7,7]"},
      {"empty list", FakeLiveRoute{200, "\r\n\"Ahri#EUW\"\n"}, FakeLiveRoute{200, "[]"}, "[]"},
      {"no active player", std::nullopt, std::nullopt, "null"},
      {"player 503", FakeLiveRoute{503, ""}, std::nullopt, "null"},
      {"player body a number", FakeLiveRoute{200, "42"}, std::nullopt, "client_error"},
      {"player body an object", FakeLiveRoute{200, "{}"}, std::nullopt, "client_error"},
      {"player body breaks off",
       FakeLiveRoute::raw_answer("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n\"Ahri"),
       std::nullopt, "client_error"},
      {"items 404", FakeLiveRoute{200, "\"Ahri#EUW\""}, std::nullopt, "null"},
      {"items connection closed", FakeLiveRoute{200, "\"Ahri#EUW\""}, FakeLiveRoute::raw_answer(""),
       "client_error"},
      {"duplicate itemID", FakeLiveRoute{200, "\"Ahri#EUW\""},
       FakeLiveRoute{200, R"([{"itemID":1,"itemID":1}])"}, "client_error"},
      {"fractional itemID", FakeLiveRoute{200, "\"Ahri#EUW\""},
       FakeLiveRoute{200, R"([{"itemID":1.5}])"}, "client_error"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FakeLiveGame game;
    if (row.player) game.set_route(kPlayer, *row.player);
    if (row.items) game.set_route(kItems, *row.items);
    EXPECT_EQ(ask(game.base_address()), row.answer);
  }
}

TEST(LiveOwnItems, SendsTheEncodedRiotIdWithoutAuthorisation) {
  FakeLiveGame game;
  // The space, the # and the two-byte UTF-8 letter in the name are each percent-encoded in the
  // expected items path.
  game.set_route(kPlayer, {200, "\"Ahri Main#\xC3\x89UW\""});
  game.set_route("/liveclientdata/playeritems?riotId=Ahri%20Main%23%C3%89UW",
                 {200, "[{\"itemID\":1}]"});
  EXPECT_EQ(ask(game.base_address()), "[1]");
  const auto requests = game.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "GET");
    // Neither request carries an Authorization header.
    EXPECT_EQ(r.header("Authorization"), "");
  }
}

TEST(LiveOwnItems, NoGameIsNullAHangingGameAnErrorWithinTheLimit) {
  std::uint16_t closed_port = 0;
  {
    // Binding port 0 picks a free port, and leaving the scope closes it so nothing listens there.
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor acceptor(ioc, {boost::asio::ip::address_v4::loopback(), 0});
    closed_port = acceptor.local_endpoint().port();
  }
  // A refused connection reads as no game.
  EXPECT_EQ(ask("https://127.0.0.1:" + std::to_string(closed_port)), "null");

  FakeLiveGame game;
  game.set_route(kPlayer, {200, "\"Ahri#EUW\""});
  // The items answer hangs 10 s, and the check requires the import to fail after at least 1.9 s
  // but before 6 s, so a limit of about two seconds cuts it off.
  game.set_route(kItems, {200, "[]", 10s});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ask(game.base_address()), "client_error");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 1900ms);
  EXPECT_LT(took, 6s);  // the 10 s hang was cut off

  // A hanging player request is no game.
  game.set_route(kPlayer, {200, "\"Ahri#EUW\"", 10s});
  EXPECT_EQ(ask(game.base_address()), "null");
}

TEST(LiveOwnItems, UntrustedGameOrBadAddressIsHandled) {
  const auto& certs = fakes::test_certificates();
  // The server presents a certificate chained to a root other than the trusted one.
  FakeLiveGame game({0, fakes::FakeServerCertificate{certs.other_root_leaf.certificate,
                                                     certs.other_root_leaf.key}});
  game.set_route(kPlayer, {200, "\"Ahri#EUW\""});
  EXPECT_EQ(ask(game.base_address()), "null");  // TLS refused: no game we can trust
  // The handshake fails, so no request is ever read by the server.
  EXPECT_TRUE(game.requests().empty());
  // A plain http address is a client_error, not null.
  EXPECT_EQ(ask("http://127.0.0.1:2999"), "client_error");
}

TEST(LiveOwnItems, ShippedAddressIsPort2999) {
  std::unique_ptr<FakeLiveGame> game;
  // Skipped when port 2999 is already taken.
  try {
    game = std::make_unique<FakeLiveGame>(fakes::FakeLiveGameOptions{2999, std::nullopt});
  } catch (const std::exception&) {
    GTEST_SKIP() << "port 2999 is in use";
  }
  game->set_route(kPlayer, {200, "\"Ahri#EUW\""});
  game->set_route(kItems, {200, "[{\"itemID\":3153}]"});
  // base_address is left at its default, so the request reaching this server shows the default
  // uses port 2999.
  LiveGameOptions options;
  options.trusted_pem = fakes::test_certificates().root_pem;
  auto result = run_awaitable(live_own_items(options));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(write_live_items(result.value()), "[3153]");
}

}  // namespace
}  // namespace lark::live
