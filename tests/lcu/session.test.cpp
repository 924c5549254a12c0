/*
 * Tests opening a session with the client and receiving its events, against FakeLeagueClient, a
 * local TLS server whose routes, delays and WebSocket frames each test scripts. open_session runs
 * one connect_lcu_session to its end with short timeouts and returns the outcome, whether
 * "connected" was published and the payloads emitted. Tests check the order of steps: the region
 * read, the WebSocket upgrade with basic auth and the wamp sub-protocol, four subscriptions, then
 * "connected" followed by four initial reads. Row tables decide which failures end the session and
 * which only leave one event out, and bound how often the region is asked again. The receive tests
 * push frames from the server, some from a second thread, and check what the loop publishes and
 * how it ends.
 */
#include <gtest/gtest.h>

#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "fakes/fake_league_client.hpp"
#include "fakes/recording_emitter.hpp"
#include "fakes/run_awaitable.hpp"
#include "fakes/test_certificates.hpp"
#include "lcu/basic_auth.hpp"
#include "lcu/session.hpp"
#include "lcu/supervisor.hpp"

namespace lark::lcu {
namespace {

using fakes::FakeFrame;
using fakes::FakeLeagueClient;
using fakes::FakeLeagueClientOptions;
using fakes::FakeRoute;
using fakes::RecordingEmitter;
using fakes::run_awaitable;
using namespace std::chrono_literals;

// The smallest snapshot the readers accept, a cell id and a timer; kChampSelect is its written
// form with every default filled in.
constexpr const char* kSnapshot = R"({"localPlayerCellId":0,"timer":{}})";
const std::string kConnected = R"({"kind":"status","status":"connected","region":"EUW"})";
const std::string kPhase = R"({"kind":"gameflowPhase","phase":"ChampSelect"})";
const std::string kSession = R"({"kind":"gameflowSession","queueId":420,"isCustomGame":false})";
const std::string kChampSelect =
    R"({"kind":"champSelect","snapshot":{"localPlayerCellId":0,"isCustomGame":false,"myTeam":[],)"
    R"("theirTeam":[],"bans":{"myTeamBans":[],"theirTeamBans":[]},"actions":[],)"
    R"("timer":{"phase":"","adjustedTimeLeftInPhase":0,"isInfinite":false}}})";
const std::string kPickable = R"({"kind":"pickableChampions","ids":[1,2,3]})";

// Answers every start-up read well; the table rows then change one route on top of this.
void script_good_client(FakeLeagueClient& fake) {
  fake.set_json_route("/riotclient/region-locale", R"({"locale":"en_GB","region":"EUW"})");
  fake.set_json_route("/lol-gameflow/v1/gameflow-phase", R"("ChampSelect")");
  fake.set_json_route("/lol-gameflow/v1/session", R"({"gameData":{"queue":{"id":420}}})");
  fake.set_json_route("/lol-champ-select/v1/session", kSnapshot);
  fake.set_json_route("/lol-champ-select/v1/pickable-champion-ids", "[1,2,3]");
}

// What the opening gave; the socket itself is dropped with the opening's io_context.
struct Opened {
  LcuResult<std::monostate> socket;
  bool connected_published;
  std::vector<std::string> events;
};

// `on_connected` sees what was published when the session hands over its connection.
Opened open_session(FakeLeagueClient& fake,
                    std::function<void(const RecordingEmitter&)> on_connected = {},
                    std::function<bool()> client_gone = {}) {
  auto emitter = std::make_shared<RecordingEmitter>();
  LcuPublishContext context{emitter, std::make_shared<LcuReplayBuffer>()};
  LcuSessionOptions options;
  // The fake's certificates chain to this root, so the TLS handshake with it succeeds.
  options.trusted_pem = fakes::test_certificates().root_pem;
  // Routes delayed 2 s exceed this 500 ms limit, which is how the tests below make a read go
  // unanswered.
  options.request_timeout = 500ms;
  options.websocket.open = 500ms;
  // Long enough for a region read that times out to be asked again.
  options.region_retry_interval = 100ms;
  options.region_retry_limit = 1000ms;
  options.lockfile_watch_interval = 20ms;
  LcuSessionProgress progress;
  // The callback reads the emitter from inside the run, so the test sees what was published at the
  // moment of hand-over.
  if (on_connected) progress.on_connected = [&] { on_connected(*emitter); };
  progress.client_gone = std::move(client_gone);
  // Runs the connect coroutine to completion and takes its result; the open socket is not
  // returned, only success or the error.
  auto socket = run_awaitable([&]() -> boost::asio::awaitable<LcuResult<std::monostate>> {
    // Named, not braced in place: GCC 12 frees a braced temporary of a co_await twice.
    const LcuCredentials credentials{"secret", fake.port()};
    auto opened = co_await connect_lcu_session(context, credentials, progress, options);
    if (!opened) co_return opened.take_error();
    co_return std::monostate{};
  }());
  // connected_published is read from progress after the run has finished.
  return {std::move(socket), progress.connected_published, emitter->payloads()};
}

// The topic is OnJsonApiEvent plus the path with every slash turned into an underscore, hyphens
// kept; the subscription is the WAMP message type 5 with that topic.
TEST(WampTopic, ReplacesSlashesOnly) {
  EXPECT_EQ(wamp_topic("/lol-gameflow/v1/session"), "OnJsonApiEvent_lol-gameflow_v1_session");
  EXPECT_EQ(wamp_topic("/lol-champ-select/v1/pickable-champion-ids"),
            "OnJsonApiEvent_lol-champ-select_v1_pickable-champion-ids");
  EXPECT_EQ(wamp_subscription(wamp_topic("/lol-gameflow/v1/session")),
            R"([5,"OnJsonApiEvent_lol-gameflow_v1_session"])");
}

TEST(ConnectLcuSession, PublishesConnectedAndTheFourReadsAndSubscribesInOrder) {
  FakeLeagueClient fake;
  script_good_client(fake);
  auto opened = open_session(fake);
  ASSERT_TRUE(opened.socket.ok()) << opened.socket.error().message;
  EXPECT_EQ(opened.events,
            (std::vector<std::string>{kConnected, kPhase, kSession, kChampSelect, kPickable}));

  // The server may still be taking in subscriptions when the session returns, so the test waits up
  // to 2 s for all four.
  ASSERT_TRUE(fake.wait_for_websocket_messages(4, 2s));
  EXPECT_EQ(fake.websocket_messages(),
            (std::vector<std::string>{
                R"([5,"OnJsonApiEvent_lol-gameflow_v1_gameflow-phase"])",
                R"([5,"OnJsonApiEvent_lol-gameflow_v1_session"])",
                R"([5,"OnJsonApiEvent_lol-champ-select_v1_session"])",
                R"([5,"OnJsonApiEvent_lol-champ-select_v1_pickable-champion-ids"])",
            }));
  const auto upgrades = fake.websocket_upgrades();
  ASSERT_EQ(upgrades.size(), 1u);
  EXPECT_EQ(upgrades[0].target, "/");
  EXPECT_EQ(upgrades[0].header("Authorization"), lcu_basic_auth("secret"));
  EXPECT_EQ(upgrades[0].header("Sec-WebSocket-Protocol"), "wamp");
  EXPECT_EQ(upgrades[0].header("Host"), "127.0.0.1:" + std::to_string(fake.port()));
  // The region first, then the four reads in order, each after the WebSocket opened.
  std::vector<std::string> targets;
  // The WebSocket upgrade is checked separately above; these are the plain requests in the order
  // they came.
  for (const auto& request : fake.requests()) targets.push_back(request.target);
  EXPECT_EQ(targets, (std::vector<std::string>{
                         "/riotclient/region-locale", "/lol-gameflow/v1/gameflow-phase",
                         "/lol-gameflow/v1/session", "/lol-champ-select/v1/session",
                         "/lol-champ-select/v1/pickable-champion-ids"}));
}

// A page acts on "connected" at once (an import, the identity): the connection must be held by
// then, not only after the four start-up reads.
TEST(ConnectLcuSession, HandsOverTheConnectionBeforePublishingConnected) {
  FakeLeagueClient fake;
  script_good_client(fake);
  // Stays empty unless the hand-over callback runs, so the ASSERT below also proves it was called.
  std::optional<std::size_t> published_before_hand_over;
  const auto opened = open_session(fake, [&](const RecordingEmitter& emitter) {
    published_before_hand_over = emitter.payloads().size();
  });
  EXPECT_TRUE(opened.socket);
  ASSERT_TRUE(published_before_hand_over.has_value());
  // Nothing had been published when the connection was handed over; "connected" comes after.
  EXPECT_EQ(*published_before_hand_over, 0u);
  ASSERT_FALSE(opened.events.empty());
  EXPECT_EQ(opened.events.front(), kConnected);
}

// Steps before "connected" fail the session (the region after its retries). After it, an initial
// read that answers an error status, does not read, or is not answered in time publishes nothing
// for its resource and the session opens all the same (the next event fills it in); only a
// connection that breaks ends it.
TEST(ConnectLcuSession, EachStepDecidesWhatIsPublished) {
  const std::string connected_no_region = R"({"kind":"status","status":"connected","region":null})";
  // Each row scripts one change, expects an error kind or success, and lists the payloads
  // published. A region 404 still opens with region null, while a region body without a region, or
  // null, fails as Json and a 500 as Status. The sub-protocol must be exactly "wamp". After
  // "connected", a 404 publishes an empty value (phase None, queue null, snapshot null, no ids),
  // while an error status, an unreadable body or a late answer publishes nothing for that
  // resource.
  struct Row {
    std::string name;
    std::function<void(FakeLeagueClient&)> change;
    FakeLeagueClientOptions options;
    std::optional<LcuErrorKind> error;
    std::vector<std::string> events;
  };
  // The server options shape the handshake: no sub-protocol, a wrong one, or a TLS handshake or
  // upgrade that stalls.
  FakeLeagueClientOptions no_protocol;
  no_protocol.subprotocol.reset();
  FakeLeagueClientOptions upper_case;
  upper_case.subprotocol = "WAMP";
  FakeLeagueClientOptions other_protocol;
  other_protocol.subprotocol = "wamp2";
  FakeLeagueClientOptions stall_tls;
  stall_tls.handshake = fakes::FakeHandshake::StallTls;
  FakeLeagueClientOptions stall_upgrade;
  stall_upgrade.handshake = fakes::FakeHandshake::StallUpgrade;
  // Makes a row change that sets one GET route to a fixed status and body.
  auto route = [](std::string path, unsigned status, std::string body) {
    return [=](FakeLeagueClient& f) { f.set_route("GET", path, FakeRoute{status, body}); };
  };
  const std::vector<Row> rows = {
      {"region 404",
       route("/riotclient/region-locale", 404, ""),
       {},
       std::nullopt,
       {connected_no_region, kPhase, kSession, kChampSelect, kPickable}},
      {"region without region",
       route("/riotclient/region-locale", 200, R"({"locale":"x"})"),
       {},
       LcuErrorKind::Json,
       {}},
      {"region null", route("/riotclient/region-locale", 200, "null"), {}, LcuErrorKind::Json, {}},
      {"region 500", route("/riotclient/region-locale", 500, ""), {}, LcuErrorKind::Status, {}},
      {"no sub-protocol", nullptr, no_protocol, LcuErrorKind::WebSocket, {}},
      {"sub-protocol in capitals", nullptr, upper_case, LcuErrorKind::WebSocket, {}},
      {"other sub-protocol", nullptr, other_protocol, LcuErrorKind::WebSocket, {}},
      {"stalled TLS handshake", nullptr, stall_tls, LcuErrorKind::Http, {}},
      {"stalled upgrade", nullptr, stall_upgrade, LcuErrorKind::WebSocket, {}},
      {"phase 404",
       route("/lol-gameflow/v1/gameflow-phase", 404, ""),
       {},
       std::nullopt,
       {kConnected, R"({"kind":"gameflowPhase","phase":"None"})", kSession, kChampSelect,
        kPickable}},
      {"phase empty",
       route("/lol-gameflow/v1/gameflow-phase", 200, ""),
       {},
       std::nullopt,
       {kConnected, kSession, kChampSelect, kPickable}},
      {"phase a number",
       route("/lol-gameflow/v1/gameflow-phase", 200, "5"),
       {},
       std::nullopt,
       {kConnected, kSession, kChampSelect, kPickable}},
      {"phase 503",
       route("/lol-gameflow/v1/gameflow-phase", 503, "busy"),
       {},
       std::nullopt,
       {kConnected, kSession, kChampSelect, kPickable}},
      {"session 404",
       route("/lol-gameflow/v1/session", 404, ""),
       {},
       std::nullopt,
       {kConnected, kPhase, R"({"kind":"gameflowSession","queueId":null,"isCustomGame":false})",
        kChampSelect, kPickable}},
      {"session queue 0",
       route("/lol-gameflow/v1/session", 200, R"({"gameData":{"queue":{"id":0}}})"),
       {},
       std::nullopt,
       {kConnected, kPhase, R"({"kind":"gameflowSession","queueId":null,"isCustomGame":false})",
        kChampSelect, kPickable}},
      {"session 500",
       route("/lol-gameflow/v1/session", 500, ""),
       {},
       std::nullopt,
       {kConnected, kPhase, kChampSelect, kPickable}},
      {"session not JSON",
       route("/lol-gameflow/v1/session", 200, "<html>busy</html>"),
       {},
       std::nullopt,
       {kConnected, kPhase, kChampSelect, kPickable}},
      {"champ select 404",
       route("/lol-champ-select/v1/session", 404, ""),
       {},
       std::nullopt,
       {kConnected, kPhase, kSession, R"({"kind":"champSelect","snapshot":null})", kPickable}},
      {"snapshot without timer",
       route("/lol-champ-select/v1/session", 200, R"({"localPlayerCellId":0})"),
       {},
       std::nullopt,
       {kConnected, kPhase, kSession, kPickable}},
      {"ally position null",
       route("/lol-champ-select/v1/session", 200,
             R"({"localPlayerCellId":0,"timer":{},"myTeam":[{"cellId":0,"assignedPosition":null}]})"),
       {},
       std::nullopt,
       {kConnected, kPhase, kSession, kPickable}},
      {"action champion null",
       route("/lol-champ-select/v1/session", 200,
             R"({"localPlayerCellId":0,"timer":{},"actions":[[{"actorCellId":0,"type":"pick","championId":null}]]})"),
       {},
       std::nullopt,
       {kConnected, kPhase, kSession, kPickable}},
      {"pickable 404",
       route("/lol-champ-select/v1/pickable-champion-ids", 404, ""),
       {},
       std::nullopt,
       {kConnected, kPhase, kSession, kChampSelect, R"({"kind":"pickableChampions","ids":[]})"}},
      {"pickable 5.5",
       route("/lol-champ-select/v1/pickable-champion-ids", 200, "[1,5.5]"),
       {},
       std::nullopt,
       {kConnected, kPhase, kSession, kChampSelect}},
      {"pickable not JSON",
       route("/lol-champ-select/v1/pickable-champion-ids", 200, "[1,"),
       {},
       std::nullopt,
       {kConnected, kPhase, kSession, kChampSelect}},
      {"pickable never answered",
       [](FakeLeagueClient& f) {
         // Answered only after 2 s, beyond the 500 ms request timeout, so the read counts as
         // unanswered and nothing is published for it.
         f.set_route("GET", "/lol-champ-select/v1/pickable-champion-ids", FakeRoute{200, "[]", 2s});
       },
       {},
       std::nullopt,
       {kConnected, kPhase, kSession, kChampSelect}},
      {"champ select never answered",
       [](FakeLeagueClient& f) {
         f.set_route("GET", "/lol-champ-select/v1/session", FakeRoute{200, kSnapshot, 2s});
       },
       {},
       std::nullopt,
       {kConnected, kPhase, kSession, kPickable}},
      {"phase cut off mid-answer",
       [](FakeLeagueClient& f) {
         // The answer is cut off partway; a connection that breaks after "connected" is the one
         // case that fails the session, so "connected" is all that was published.
         f.set_route("GET", "/lol-gameflow/v1/gameflow-phase", FakeRoute{200, R"("ChampSelect")"},
                     fakes::FakeDelivery{{}, 2, 10ms, 100});
       },
       {},
       LcuErrorKind::Http,
       {kConnected}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeLeagueClient fake(row.options);
    script_good_client(fake);
    if (row.change) row.change(fake);
    auto opened = open_session(fake);
    EXPECT_EQ(opened.events, row.events);
    // "connected" counts as published exactly when any payload came out, since it is always the
    // first.
    EXPECT_EQ(opened.connected_published, !row.events.empty());
    if (row.error) {
      ASSERT_FALSE(opened.socket.ok());
      EXPECT_EQ(opened.socket.error().kind, *row.error) << opened.socket.error().message;
      // The password must not leak into the error message.
      EXPECT_EQ(opened.socket.error().message.find("secret"), std::string::npos);
    } else {
      EXPECT_TRUE(opened.socket.ok()) << opened.socket.error().message;
    }
  }
}

// Each request for the region adds one, as true converts to 1.
std::size_t region_reads(const FakeLeagueClient& fake) {
  std::size_t n = 0;
  for (const auto& request : fake.requests()) n += request.target == "/riotclient/region-locale";
  return n;
}

// The region is asked again, within the session's bound, while the client answers it badly; a
// connection that breaks is not asked again, nor a client that has gone meanwhile.
TEST(ConnectLcuSession, AsksForTheRegionAgainWhileTheClientAnswersItBadly) {
  const std::string region = "/riotclient/region-locale";
  const FakeRoute good{200, R"({"region":"EUW"})"};
  struct Row {
    std::string name;
    std::function<void(FakeLeagueClient&)> script;
    std::optional<LcuErrorKind> error;
    std::size_t min_reads, max_reads;
    // The rows bound the number of region reads from below and above, since retries depend on
    // timing.
    std::size_t gone_after_reads = 0;  // above 0: the client goes once it has had that many
  };
  const std::vector<Row> rows = {
      {"500, unreadable, then good",
       [&](FakeLeagueClient& f) {
         // The three answers come in turn: a 500 and an unreadable null are both asked again, and
         // the third read opens the session.
         f.set_route_sequence("GET", region, {FakeRoute{500, ""}, FakeRoute{200, "null"}, good});
       },
       std::nullopt, 3, 3},
      {"no answer in time, then good",
       [&](FakeLeagueClient& f) {
         // The first answer comes after the 500 ms timeout and is asked again; the second read
         // succeeds.
         f.set_route_sequence("GET", region, {FakeRoute{200, good.body, 2s}, good});
       },
       std::nullopt, 2, 2},
      // 100 ms apart until 1 s after the first: eleven reads, fewer on a slow machine.
      {"503 for good",
       [&](FakeLeagueClient& f) {
         // Every answer is 503, so retries run until the limit and the session fails with Status.
         f.set_route("GET", region, {503, "busy"});
       },
       LcuErrorKind::Status, 2, 11},
      {"503 until the client goes",
       [&](FakeLeagueClient& f) {
         // The client counts as gone after its second region read, so no third read is made.
         f.set_route("GET", region, {503, "busy"});
       },
       LcuErrorKind::Status, 2, 2, 2},
      {"cut off mid-answer",
       [&](FakeLeagueClient& f) {
         // A cut-off answer fails as Http at once, with no second read.
         f.set_route("GET", region, good, fakes::FakeDelivery{{}, 2, 10ms, 100});
       },
       LcuErrorKind::Http, 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeLeagueClient fake;
    script_good_client(fake);
    row.script(fake);
    std::function<bool()> gone;
    // The session calls this through progress.client_gone; it reads the fake's request log and the
    // row by reference while the connect runs.
    if (row.gone_after_reads > 0) gone = [&] { return region_reads(fake) >= row.gone_after_reads; };
    const auto opened = open_session(fake, {}, gone);
    EXPECT_GE(region_reads(fake), row.min_reads);
    EXPECT_LE(region_reads(fake), row.max_reads);
    if (row.error) {
      ASSERT_FALSE(opened.socket.ok());
      EXPECT_EQ(opened.socket.error().kind, *row.error) << opened.socket.error().message;
      EXPECT_TRUE(opened.events.empty());
      // The WebSocket is opened only after the region is known, so a failed region means no
      // WebSocket at all.
      EXPECT_EQ(fake.websockets_opened(), 0u);
    } else {
      ASSERT_TRUE(opened.socket.ok()) << opened.socket.error().message;
      EXPECT_EQ(opened.events,
                (std::vector<std::string>{kConnected, kPhase, kSession, kChampSelect, kPickable}));
    }
  }
}

// Opens a WebSocket to the fake, has it send `frames`, then `last` once the client answered the
// ping, and runs the receive loop until it returns.
std::vector<std::string> receive_all(FakeLeagueClient& fake, std::vector<FakeFrame> frames,
                                     std::vector<FakeFrame> last) {
  auto emitter = std::make_shared<RecordingEmitter>();
  LcuPublishContext context{emitter, std::make_shared<LcuReplayBuffer>()};
  // Declared outside the coroutine so it can be joined after the run; a std::thread still joinable
  // when destroyed would end the program.
  std::thread closer;
  const bool ran = run_awaitable([&]() -> boost::asio::awaitable<bool> {
    const LcuCredentials credentials{"secret", fake.port()};
    auto socket = co_await connect_lcu_websocket(credentials, fakes::test_certificates().root_pem);
    if (!socket) co_return false;
    fake.push_frames(std::move(frames));
    // Waits up to 2 s for a pong, which comes only once the client has read the ping at the end of
    // `frames`, so `last` is sent after everything before it has been read.
    closer = std::thread([&fake, last = std::move(last)]() mutable {
      fake.wait_until([&] { return fake.pongs_received() > 0; }, 2s);
      fake.push_frames(std::move(last));
    });
    co_await receive_lcu_events(*socket.value(), context);
    co_return true;
  }());
  // The receive loop has returned, so the closer has sent `last` or given up waiting by now.
  closer.join();
  EXPECT_TRUE(ran);
  return emitter->payloads();
}

TEST(ReceiveLcuEvents, GoesOnPastNoiseAndEndsOnCloseOrDrop) {
  const std::string lobby = R"({"kind":"gameflowPhase","phase":"Lobby"})";
  const std::string pickable = R"({"kind":"pickableChampions","ids":[7]})";
  struct Row {
    std::string name;
    FakeFrame end;
    std::size_t close_replies;
  };
  const std::vector<Row> rows = {
      {"close with a code", FakeFrame::close(1000), 1},
      {"close without a code", FakeFrame::close(), 1},
      {"abrupt drop", FakeFrame::drop(), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeLeagueClient fake;
    const auto events = receive_all(
        fake,
        {
            FakeFrame::event("/lol-gameflow/v1/gameflow-phase", "Update", R"("Lobby")"),
            FakeFrame::binary("\x01\x02"),
            FakeFrame::pong(),
            FakeFrame::text("not json"),
            FakeFrame::text(R"([8,"x",{"uri":"/lol-other/v1/thing","data":1}])"),
            FakeFrame::event("/lol-champ-select/v1/pickable-champion-ids", "Update", "[1,5.5]"),
            FakeFrame::event("/lol-champ-select/v1/pickable-champion-ids", "Update", "[7]"),
            FakeFrame::ping(),
        },
        {row.end, FakeFrame::event("/lol-gameflow/v1/gameflow-phase", "Update", R"("Never")")});
    EXPECT_EQ(events, (std::vector<std::string>{lobby, pickable}));
    EXPECT_EQ(fake.pongs_received(), 1u) << "the ping is answered while reading";
    // A close frame is answered with a close frame.
    EXPECT_TRUE(
        fake.wait_until([&] { return fake.close_replies_received() == row.close_replies; }, 2s));
  }
}

// The receive loop against a client that misbehaves once the session is open: how it ends, what it
// published first, and that it ends by itself (the fake drops the connection only after a limit:
// a generous one for the rows that must end, a few quiet limits for the client that stays alive).
TEST(ReceiveLcuEvents, EndsOnAMisbehavingClientWithinItsBound) {
  const std::string lobby = R"({"kind":"gameflowPhase","phase":"Lobby"})";
  const auto lobby_frame =
      FakeFrame::event("/lol-gameflow/v1/gameflow-phase", "Update", R"("Lobby")");
  struct Row {
    std::string name;
    std::vector<FakeFrame> frames;
    std::vector<std::string> events;
    bool ends_by_itself;
  };
  // After a close frame, a frozen connection or invalid UTF-8, frames that follow are not
  // published. The 17u << 20 byte event, 17 MiB, is still read and published before the drop.
  const std::vector<Row> rows = {
      {"close frame, then the connection held open",
       {lobby_frame, FakeFrame::close_hold(1000), lobby_frame},
       {lobby},
       true},
      {"close frame without a code, then held", {FakeFrame::close_hold()}, {}, true},
      {"frozen after subscribing: no frame, no pong, connection open",
       {lobby_frame, FakeFrame::freeze()},
       {lobby},
       true},
      {"quiet but answering pings", {lobby_frame}, {lobby}, false},
      {"invalid UTF-8 in a text frame",
       {lobby_frame, FakeFrame::invalid_utf8(), lobby_frame},
       {lobby},
       true},
      {"an event larger than 16 MiB",
       {FakeFrame::padded_event("/lol-champ-select/v1/pickable-champion-ids", "Update", "[7]",
                                17u << 20),
        FakeFrame::drop()},
       {R"({"kind":"pickableChampions","ids":[7]})"},
       true},
  };
  // Short quiet and close timeouts let the rows that must end by themselves do so in well under
  // their 30 s limit.
  LcuWebSocketTimeouts timeouts;
  timeouts.quiet = 600ms;
  timeouts.close = 300ms;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A row that must end gets 30 s; the live row gets 3 s, past which the guard drops the
    // connection.
    const auto limit = row.ends_by_itself ? 30s : 3s;
    FakeLeagueClient fake;
    auto emitter = std::make_shared<RecordingEmitter>();
    LcuPublishContext context{emitter, std::make_shared<LcuReplayBuffer>()};
    // Set by the test thread once the run is over and read by the guard thread, hence atomic.
    std::atomic<bool> done{false};
    std::thread guard([&] {
      // If the run has not finished within the limit, the guard drops every connection so the loop
      // ends and the test cannot hang.
      if (!fake.wait_until([&] { return done.load(); }, limit)) fake.drop_connections();
    });
    const auto start = std::chrono::steady_clock::now();
    const bool ran = run_awaitable([&]() -> boost::asio::awaitable<bool> {
      const LcuCredentials credentials{"secret", fake.port()};
      auto socket = co_await connect_lcu_websocket(credentials, fakes::test_certificates().root_pem,
                                                   timeouts);
      if (!socket) co_return false;
      fake.push_frames(row.frames);
      co_await receive_lcu_events(*socket.value(), context);
      co_return true;
    }());
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    guard.join();
    ASSERT_TRUE(ran);
    EXPECT_EQ(emitter->payloads(), row.events);
    // Ending before the limit means the loop ended on its own, not through the guard's drop.
    EXPECT_EQ(took < limit, row.ends_by_itself)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    // The quiet client that answers pings stays alive by them, so at least two pings must have
    // reached it within the 3 s limit.
    if (!row.ends_by_itself) EXPECT_GE(fake.pings_received(), 2u) << "kept alive with pings";
  }
}

}  // namespace
}  // namespace lark::lcu
