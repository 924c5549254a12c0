/*
 * Drives the client supervisor in two ways. VirtualWorld runs it with every dependency replaced by
 * closures over a virtual clock, so lockfile passes, process scans, session attempts and waits are
 * scripted and recorded. FakeClientRun wires the real dependencies to a fake client through a
 * temporary lockfile folder and a background io_context thread. In the virtual runs, time moves
 * only when the supervisor sleeps, a RegionFault attempt polls, or a scripted session closes, so
 * published events can be checked at exact virtual seconds. Each virtual run ends when the sleep
 * hook throws StopRun, which run() expects.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "fakes/fake_league_client.hpp"
#include "fakes/lockfile_writer.hpp"
#include "fakes/recording_emitter.hpp"
#include "fakes/run_awaitable.hpp"
#include "fakes/test_certificates.hpp"
#include "lcu/supervisor.hpp"

namespace lark::lcu {
namespace {

using namespace std::chrono_literals;
using fakes::run_awaitable;

// Ends a run once the schedule under test has been seen.
struct StopRun {};

// One scripted session attempt.
struct Attempt {
  // RegionFault: the region is answered badly for good; the session looks every second whether its
  // client has gone, and gives up when it has (or after 30 s).
  enum class Kind { Fail, FailAfterConnected, Open, RegionFault };
  // Defaults to Fail, so a default-constructed attempt, which connect uses when no script is left,
  // is refused.
  Kind kind = Kind::Fail;
  std::vector<LcuMessage> messages;  // Open: what the WebSocket yields, then it closes
  std::chrono::seconds lasting{0};   // Open: how long the session stays up before it closes
};

// An Open attempt with no messages: its source closes on the first read and moves the clock by
// `lasting` at that point.
Attempt opened_for(std::chrono::seconds lasting) {
  return {Attempt::Kind::Open, {}, lasting};
}

// A session stream over a fixed message list that holds the world's clock by reference, so a
// session's length shows up as virtual time passing.
class ScriptedSource : public LcuMessageSource {
 public:
  ScriptedSource(std::vector<LcuMessage> messages, std::chrono::seconds lasting,
                 std::chrono::seconds& clock)
      : messages_(std::move(messages)), lasting_(lasting), clock_(clock) {}
  // Returns the scripted messages in order. Once they run out, it advances the clock by the
  // session's length and reports Closed. Zeroing lasting_ keeps later reads past the end from
  // moving the clock again.
  boost::asio::awaitable<LcuMessage> next_message() override {
    if (next_ < messages_.size()) co_return messages_[next_++];
    clock_ += lasting_;
    lasting_ = std::chrono::seconds{0};
    co_return LcuMessage{LcuMessage::Kind::Closed, {}};
  }

 private:
  std::vector<LcuMessage> messages_;
  std::size_t next_ = 0;
  std::chrono::seconds lasting_;
  // Refers to VirtualWorld::now, so the world must outlive every source it hands out.
  std::chrono::seconds& clock_;
};

// The supervisor's world in virtual time: discovery answers per pass, scripted sessions, and a
// clock that only the supervisor's waits move.
struct VirtualWorld {
  // These per-pass answers are used only while `lockfile` is unset. By default neither the
  // lockfile nor the process is ever found.
  std::function<bool(std::uint32_t pass)> lockfile_found = [](std::uint32_t) { return false; };
  std::function<bool(std::uint32_t pass)> process_found = [](std::uint32_t) { return false; };
  // Consumed front first, one per connect, when attempt_for is unset. Once the deque is empty,
  // every attempt is a default Fail.
  std::deque<Attempt> attempts;
  // The number of sleeps after which the sleep hook throws StopRun.
  std::size_t stop_after_waits = 10;
  // When set: the lockfile's credentials at a virtual time (none: no lockfile), for the passes and
  // for the back-off's watch, and the attempt that a session with given credentials makes.
  std::function<std::optional<LcuCredentials>(std::chrono::seconds)> lockfile;
  std::function<Attempt(const LcuCredentials&)> attempt_for;
  // Checked after every sleep. Returning true ends the run at that wait.
  std::function<bool()> stop_when = [] { return false; };

  // Counts find_lockfile calls. The pass number given to the answers is the value before the
  // increment, so the first pass is 0.
  std::uint32_t passes = 0;
  // The pass numbers on which the supervisor asked for a process scan.
  std::vector<std::uint32_t> process_scans;
  std::vector<std::chrono::seconds> waits;
  // Virtual seconds since the run began. Only sleeps, RegionFault polling and session closes
  // advance it.
  std::chrono::seconds now{0};
  // Each emitted payload, with the virtual time and whether the slot held a connection at that
  // moment.
  struct Published {
    std::string event;
    std::chrono::seconds at;
    bool slot_filled;
  };
  std::vector<Published> published;

  std::shared_ptr<LcuConnectionSlot> slot = std::make_shared<LcuConnectionSlot>();

  // Builds the deps from the scripted fields and runs the supervisor to its end on the current
  // thread. StopRun from the sleep hook is the only expected way out.
  void run() {
    auto emitter = std::make_shared<fakes::RecordingEmitter>();
    // Records the slot state at the emit itself, which shows whether the slot is filled before or
    // after each event goes out.
    emitter->on_emit = [this](const std::string& payload) {
      published.push_back({payload, now, slot->get().has_value()});
    };
    LcuPublishContext context{emitter, std::make_shared<LcuReplayBuffer>()};
    const LcuCredentials credentials{"pw", 50000};
    LcuSupervisorDeps deps;
    deps.find_lockfile = [this, credentials]() -> std::optional<LcuCredentials> {
      // Numbers each lockfile pass, whether the scripted answer is pass-based or time-based.
      const std::uint32_t pass = passes++;
      if (lockfile) return lockfile(now);
      if (lockfile_found(pass)) return credentials;
      return std::nullopt;
    };
    // Only time-based worlds give the back-off a lockfile to watch; pass-based worlds leave
    // watch_lockfile unset.
    if (lockfile) deps.watch_lockfile = [this] { return lockfile(now); };
    // Maps virtual seconds onto a steady_clock time point, so the supervisor measures session
    // lengths in virtual time.
    deps.now = [this] { return std::chrono::steady_clock::time_point(now); };
    deps.find_client_process = [this, credentials]() -> std::optional<LcuCredentials> {
      // A scan is credited to the pass just counted by find_lockfile. This relies on the
      // supervisor scanning after the lockfile look within the same pass.
      const std::uint32_t pass = passes - 1;
      process_scans.push_back(pass);
      if (process_found(pass)) return credentials;
      return std::nullopt;
    };
    deps.connect = [this](const LcuPublishContext& ctx, const LcuCredentials& tried,
                          LcuSessionProgress& progress)
        -> boost::asio::awaitable<LcuResult<std::unique_ptr<LcuMessageSource>>> {
      Attempt attempt;
      // A credential-based script takes precedence over the queued attempts.
      if (attempt_for) {
        attempt = attempt_for(tried);
      } else if (!attempts.empty()) {
        attempt = std::move(attempts.front());
        attempts.pop_front();
      }
      // Models a region read that keeps failing. It checks the session's client_gone hook once per
      // virtual second and stops when the client is reported gone, or after 30 checks. Either way,
      // the session fails with a 500 from the region route.
      if (attempt.kind == Attempt::Kind::RegionFault) {
        for (auto waited = 0s; waited < 30s; waited += 1s) {
          if (progress.client_gone && progress.client_gone()) break;
          now += 1s;
        }
        co_return LcuError::status_code("/riotclient/region-locale", 500);
      }
      // Fail returns before anything is published, so the supervisor sees a plain connect failure
      // with no connected to undo.
      if (attempt.kind == Attempt::Kind::Fail) co_return LcuError::http("refused");
      // Open and FailAfterConnected both announce connected and set the progress flag. The
      // FailAfterConnected test expects disconnected to follow when such a connect then fails.
      publish_lcu_event(ctx, LcuEvent::status(LcuStatus::connected, std::string("EUW")));
      progress.connected_published = true;
      if (attempt.kind == Attempt::Kind::FailAfterConnected) co_return LcuError::json("bad read");
      co_return std::unique_ptr<LcuMessageSource>(
          std::make_unique<ScriptedSource>(std::move(attempt.messages), attempt.lasting, now));
    };
    // Waits cost no real time. The wait is logged, the clock advanced by it, and the run stopped
    // once stop_after_waits waits have passed or stop_when holds.
    deps.sleep = [this](std::chrono::seconds wait) -> boost::asio::awaitable<void> {
      waits.push_back(wait);
      now += wait;
      if (waits.size() >= stop_after_waits || stop_when()) throw StopRun{};
      co_return;
    };
    // EXPECT_THROW fails the test if the supervisor returns or throws anything other than StopRun.
    EXPECT_THROW(run_awaitable(run_lcu_supervisor(context, slot, std::move(deps))), StopRun);
  }

  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& p : published) out.push_back(p.event);
    return out;
  }

  // The virtual times at which the given payload was published, in order.
  std::vector<std::chrono::seconds> times_of(const std::string& event) const {
    std::vector<std::chrono::seconds> out;
    for (const auto& p : published) {
      if (p.event == event) out.push_back(p.at);
    }
    return out;
  }
};

// The status payloads exactly as the supervisor's emitter is expected to serialise them.
const std::string kSearching = R"({"kind":"status","status":"searching","region":null})";
const std::string kConnected = R"({"kind":"status","status":"connected","region":"EUW"})";
const std::string kDisconnected = R"({"kind":"status","status":"disconnected","region":null})";

LcuMessage text(std::string t) {
  return {LcuMessage::Kind::Text, std::move(t)};
}
// Builds a WebSocket event frame for the gameflow-phase resource, with the given phase as its
// data.
LcuMessage phase_frame(std::string phase) {
  return text(
      R"([8,"OnJsonApiEvent_lol-gameflow_v1_gameflow-phase",{"uri":"/lol-gameflow/v1/gameflow-phase","eventType":"Update","data":")" +
      phase + R"("}])");
}
// The payload the supervisor is expected to publish for phase_frame with the same phase.
std::string phase_event(std::string phase) {
  return R"({"kind":"gameflowPhase","phase":")" + phase + R"("})";
}

// With nothing ever found, every wait is 2 s and the process list is scanned on passes 0, 5 and
// 10. Searching is published once, at 0 s, and is not repeated on later empty passes.
TEST(LcuSupervisor, SearchesQuietlyAndScansProcessesEveryFifthPass) {
  VirtualWorld world;
  world.stop_after_waits = 12;
  world.run();
  EXPECT_EQ(world.process_scans, (std::vector<std::uint32_t>{0, 5, 10}));
  EXPECT_EQ(world.waits, std::vector<std::chrono::seconds>(12, 2s));
  ASSERT_EQ(world.events(), std::vector<std::string>{kSearching});
  EXPECT_EQ(world.published[0].at, 0s);
}

// The lockfile is found on every pass but every attempt is refused, since the deque is empty. The
// waits therefore follow the back-off table: 1, 2, 5 and 10 s, then 30 s from the fifth failure
// on. Because a lockfile is present, the process list is never scanned.
TEST(LcuSupervisor, BacksOffFromAStaleLockfileWithoutScanningAndSaysItIsSearching) {
  VirtualWorld world;
  world.lockfile_found = [](std::uint32_t) { return true; };
  world.stop_after_waits = 7;
  world.run();
  EXPECT_EQ(world.waits, (std::vector<std::chrono::seconds>{1s, 2s, 5s, 10s, 30s, 30s, 30s}));
  EXPECT_TRUE(world.process_scans.empty());
  // Before the mend nothing at all was published while the dead client's lockfile stayed.
  EXPECT_EQ(world.events(), std::vector<std::string>{kSearching});
}

// A lockfile left by a client that has gone, then the new client's lockfile at `renewed_at`: the
// back-off watches the file and tries the new client within a second, whatever wait it is in.
TEST(LcuSupervisor, TriesANewLockfileWithinASecondWhileBackingOffFromAStaleOne) {
  const LcuCredentials stale{"old", 1111};
  const LcuCredentials renewed{"new", 2222};
  // Shares stale's port, so this row checks that a password change alone counts as a new lockfile.
  const LcuCredentials same_port{"other", 1111};
  struct Row {
    const char* what;
    std::chrono::seconds renewed_at;
    LcuCredentials next;
    // The virtual times of the attempts on the stale credentials. They are running sums of the
    // back-off waits 1, 2, 5, 10 and 30 s, giving 0, 1, 3, 8, 18 and 48.
    std::vector<std::chrono::seconds> tries_of_the_stale_one;
  };
  const std::vector<Row> rows = {
      {"during the 5 s wait", 4s, renewed, {0s, 1s, 3s}},
      {"during the 10 s wait", 20s, renewed, {0s, 1s, 3s, 8s, 18s}},
      {"during a 30 s wait", 60s, renewed, {0s, 1s, 3s, 8s, 18s, 48s}},
      {"only the password changed", 20s, same_port, {0s, 1s, 3s, 8s, 18s}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    VirtualWorld world;
    std::vector<std::chrono::seconds> stale_tries;
    world.lockfile = [&](std::chrono::seconds at) -> std::optional<LcuCredentials> {
      // The lockfile switches from the stale credentials to the row's at renewed_at.
      return at < row.renewed_at ? stale : row.next;
    };
    world.attempt_for = [&](const LcuCredentials& tried) {
      if (tried == stale) {
        stale_tries.push_back(world.now);
        return Attempt{Attempt::Kind::Fail, {}};
      }
      return opened_for(60s);
    };
    // Stops at the first wait after connected has been published.
    world.stop_when = [&] { return !world.times_of(kConnected).empty(); };
    world.stop_after_waits = 200;
    world.run();
    EXPECT_EQ(stale_tries, row.tries_of_the_stale_one);
    // Searching is published once at the start, not again on each failed stale try.
    EXPECT_EQ(world.times_of(kSearching), std::vector<std::chrono::seconds>{0s});
    // In the first row, the 5 s wait begins at 3 s and the new lockfile appears at 4 s. Connected
    // is therefore expected at 4 s, not at 8 s when that wait would end.
    EXPECT_EQ(world.times_of(kConnected), std::vector<std::chrono::seconds>{row.renewed_at});
    EXPECT_TRUE(world.process_scans.empty());
  }
}

// A client restarted (or quit) while its session waits to ask for the region again: the wait ends
// at the next look at the lockfile, and so does the back-off that follows the failed session.
TEST(LcuSupervisor, LeavesAClientThatGoesDuringARegionFaultAtOnce) {
  const LcuCredentials faulty{"old", 1111};
  const LcuCredentials restarted{"new", 2222};
  struct Row {
    const char* what;
    std::optional<LcuCredentials> after;
    std::vector<std::chrono::seconds> connected_at;
  };
  const std::vector<Row> rows = {
      {"restarted with a new lockfile", restarted, {5s}},
      {"quit, its lockfile removed", std::nullopt, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    VirtualWorld world;
    world.lockfile = [&](std::chrono::seconds at) -> std::optional<LcuCredentials> {
      // The faulty client's lockfile stays until 5 s, then it is replaced by the row's credentials
      // or removed.
      return at < 5s ? std::optional<LcuCredentials>(faulty) : row.after;
    };
    world.attempt_for = [&](const LcuCredentials& tried) {
      // Every session on the faulty credentials hits the region fault, which polls client_gone
      // each virtual second.
      return tried == faulty ? Attempt{Attempt::Kind::RegionFault, {}} : opened_for(60s);
    };
    // Stops at the first wait from 8 s on, well after the change at 5 s.
    world.stop_when = [&] { return world.now >= 8s; };
    world.stop_after_waits = 200;
    world.run();
    // In the restarted row, the poll sees the new lockfile at 5 s, the faulty session gives up
    // there, and the new client connects at once at 5 s. In the quit row nothing connects.
    EXPECT_EQ(world.times_of(kConnected), row.connected_at);
    // The page hears that the search goes on when the faulty client is given up, not 30 s later.
    EXPECT_EQ(world.times_of(kSearching), std::vector<std::chrono::seconds>{5s});
  }
}

// The rule the rows pin down: a lockfile whose credentials differ from the tried ones, by port or
// by password, means the client is gone. No lockfile at all means gone only when the client was
// found through one.
TEST(LcuClientGone, ByTheLockfileAsItWasWhenTheClientWasFound) {
  const LcuCredentials tried{"pw", 1111};
  struct Row {
    std::optional<LcuCredentials> seen;
    bool found_through_lockfile;
    bool gone;
  };
  const std::vector<Row> rows = {
      {tried, true, false},
      {tried, false, false},
      {LcuCredentials{"pw", 2222}, true, true},
      {LcuCredentials{"other", 1111}, false, true},
      {std::nullopt, true, true},
      {std::nullopt, false, false},  // the process list's client never had a lockfile
  };
  for (const auto& row : rows) {
    // The streamed port and flag label the failing row.
    EXPECT_EQ(lcu_client_gone(row.seen, tried, row.found_through_lockfile), row.gone)
        << (row.seen ? row.seen->port : 0) << " " << row.found_through_lockfile;
  }
}

TEST(LcuSupervisor, FillsTheSlotOnlyWhileASessionLives) {
  VirtualWorld world;
  // Nothing on pass 0, the lockfile on pass 1, gone afterwards.
  world.lockfile_found = [](std::uint32_t pass) { return pass == 1; };
  // Pass 0 finds nothing, so searching goes out at 0 s and a 2 s wait follows. At 2 s, pass 1
  // opens this session. Only the two phase frames publish. The binary frame, the non-JSON text and
  // the frame whose uri is a number publish nothing.
  world.attempts.push_back(
      {Attempt::Kind::Open,
       {phase_frame("Lobby"), LcuMessage{LcuMessage::Kind::Binary, {}}, text("not json"),
        text(R"([8,"t",{"uri":5}])"), phase_frame("ChampSelect")}});
  world.stop_after_waits = 3;
  world.run();
  EXPECT_EQ(world.events(),
            (std::vector<std::string>{kSearching, kConnected, phase_event("Lobby"),
                                      phase_event("ChampSelect"), kDisconnected, kSearching}));
  std::vector<bool> filled;
  for (const auto& p : world.published) filled.push_back(p.slot_filled);
  // Connected goes out before the slot is filled and disconnected after it is emptied, so the slot
  // holds a connection only for the phase events.
  EXPECT_EQ(filled, (std::vector<bool>{false, false, true, true, false, false}));
  // The waits are 2 s after the empty pass, 1 s after the session ended, and 2 s after the next
  // empty pass at 3 s.
  EXPECT_EQ(world.waits, (std::vector<std::chrono::seconds>{2s, 1s, 2s}));
  EXPECT_EQ(world.published.back().at, 3s) << "the search resumes 1 s after the session ended";
  // Only pass 0 is a scan pass here. Pass 1 found the lockfile, and pass 2 is not a multiple of
  // five.
  EXPECT_EQ(world.process_scans, (std::vector<std::uint32_t>{0}));
  EXPECT_FALSE(world.slot->get().has_value());
}

// Pass 0 finds the lockfile but is refused, then waits 1 s. Pass 1 connects and then fails, so
// disconnected must follow connected, and the back-off waits 2 s. Passes 2 and 3 find nothing and
// publish searching, with the slot never filled.
TEST(LcuSupervisor, ASessionThatFailsAfterConnectedEndsThatState) {
  VirtualWorld world;
  world.lockfile_found = [](std::uint32_t pass) { return pass < 2; };
  world.attempts.push_back({Attempt::Kind::Fail, {}});
  world.attempts.push_back({Attempt::Kind::FailAfterConnected, {}});
  world.stop_after_waits = 4;
  world.run();
  // Before the mend the page kept "connected" while commands answered "not_connected".
  EXPECT_EQ(world.events(),
            (std::vector<std::string>{kSearching, kConnected, kDisconnected, kSearching}));
  for (const auto& p : world.published) EXPECT_FALSE(p.slot_filled) << p.event;
  EXPECT_EQ(world.waits, (std::vector<std::chrono::seconds>{1s, 2s, 2s, 2s}));
}

// Only a session that stayed up 30 s resets the back-off; a client that drops every session at
// once is reopened at the back-off table's pace, not every second or two.
TEST(LcuSupervisor, OnlyASessionThatLastedResetsTheBackOff) {
  const Attempt fail{Attempt::Kind::Fail, {}};
  struct Row {
    const char* what;
    std::deque<Attempt> attempts;
    std::vector<std::chrono::seconds> waits;
    std::vector<std::chrono::seconds> connected_at;
  };
  // Connected times are running sums of session lengths and waits. In "just short", 0 + 29 s
  // session + 1 s wait gives 30 s, then 30 + 29 + 2 gives 61 s. In "failed and short", the 40 s
  // session from 18 s resets the climb, so the refusal at 59 s waits only 1 s.
  const std::vector<Row> rows = {
      {"every session dropped at once",
       {opened_for(0s), opened_for(0s), opened_for(0s), opened_for(0s), opened_for(0s),
        opened_for(0s)},
       {1s, 2s, 5s, 10s, 30s, 30s},
       {0s, 1s, 3s, 8s, 18s, 48s}},
      {"sessions just short of healthy",
       {opened_for(29s), opened_for(29s), opened_for(29s)},
       {1s, 2s, 5s},
       {0s, 30s, 61s}},
      {"healthy sessions", {opened_for(30s), opened_for(30s), opened_for(30s)}, {1s, 1s, 1s},
       {0s, 31s, 62s}},
      {"a healthy session resets the climb",
       {opened_for(0s), opened_for(0s), opened_for(0s), opened_for(30s), opened_for(0s)},
       {1s, 2s, 5s, 1s, 1s},
       {0s, 1s, 3s, 8s, 39s}},
      {"failed and short sessions climb together",
       {fail, opened_for(0s), fail, fail, opened_for(40s), fail},
       {1s, 2s, 5s, 10s, 1s, 1s},
       {1s, 18s}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    VirtualWorld world;
    world.lockfile_found = [](std::uint32_t) { return true; };
    world.attempts = row.attempts;
    world.stop_after_waits = row.waits.size();
    world.run();
    EXPECT_EQ(world.waits, row.waits);
    EXPECT_EQ(world.times_of(kConnected), row.connected_at);
    // Every connected is matched by exactly one disconnected, including sessions that close at
    // once.
    EXPECT_EQ(world.times_of(kDisconnected).size(), row.connected_at.size());
  }
}

// Only the process list shows the client, from pass 3 on. Scans run on passes 0 and 5, so the
// client is found on pass 5 at 10 s, after five 2 s waits. The session closes at once, and the run
// stops on the 1 s wait after it, before searching is published again.
TEST(LcuSupervisor, AClientOnlyTheProcessListShowsIsFoundOnAScanPass) {
  VirtualWorld world;
  world.process_found = [](std::uint32_t pass) { return pass >= 3; };
  world.attempts.push_back({Attempt::Kind::Open, {}});
  world.stop_after_waits = 6;
  world.run();
  EXPECT_EQ(world.process_scans, (std::vector<std::uint32_t>{0, 5}));
  EXPECT_EQ(world.events(), (std::vector<std::string>{kSearching, kConnected, kDisconnected}));
  EXPECT_EQ(world.published[1].at, 10s);
}

TEST(LcuBackoffWait, FollowsTheTable) {
  const std::vector<std::pair<std::uint64_t, std::chrono::seconds>> rows = {
      {0, 1s}, {1, 1s}, {2, 2s}, {3, 5s}, {4, 10s}, {5, 30s}, {6, 30s}, {~0ull, 30s}};
  for (const auto& [failures, wait] : rows) EXPECT_EQ(lcu_backoff_wait(failures), wait) << failures;
}

}  // namespace
}  // namespace lark::lcu

namespace lark::lcu {
namespace {

// The real wiring against the fake client: lockfile discovery, sessions and the receive loop.
struct FakeClientRun {
  fakes::FakeLeagueClient fake;
  // A per-test lockfile folder under the temp directory, named with the process id so concurrent
  // runs of the suite use separate folders.
  std::filesystem::path folder;
  std::shared_ptr<fakes::RecordingEmitter> emitter = std::make_shared<fakes::RecordingEmitter>();
  std::shared_ptr<LcuConnectionSlot> slot = std::make_shared<LcuConnectionSlot>();
  // Runs the supervisor on `runtime`. The test thread only observes, through the fake's waits and
  // the emitter.
  boost::asio::io_context ioc;
  std::thread runtime;

  explicit FakeClientRun(const std::string& name)
      : folder(std::filesystem::temp_directory_path() /
               (name + "-" + std::to_string(::getpid()))) {
    // Every run answers the region read with EUW and the phase read with Lobby. Tests add routes
    // on top of these.
    fake.set_json_route("/riotclient/region-locale", R"({"region":"EUW"})");
    fake.set_json_route("/lol-gameflow/v1/gameflow-phase", R"("Lobby")");
  }
  // Stops and joins the runtime before the folder is removed, so no pass runs during removal.
  // Calling stop() after a test's own stop() is harmless because the join is guarded.
  ~FakeClientRun() {
    stop();
    std::filesystem::remove_all(folder);
  }

  void start(LcuSessionOptions session = {}) {
    // The lockfile exists before the supervisor starts, so its first pass finds the fake's port.
    fakes::write_lockfile(folder, fake.port(), "secret");
    session.trusted_pem = fakes::test_certificates().root_pem;
    start_lcu_supervisor(
        ioc.get_executor(), LcuPublishContext{emitter, std::make_shared<LcuReplayBuffer>()}, slot,
        lcu_supervisor_deps(std::make_shared<fakes::FolderDiscovery>(folder), session));
    // ioc.run() returns once stop() is called or the context runs out of work.
    runtime = std::thread([this] { ioc.run(); });
  }
  void stop() {
    ioc.stop();
    if (runtime.joinable()) runtime.join();
  }
};

// With the lockfile present from the start, connected is the first payload rather than searching.
TEST(LcuSupervisor, FollowsAFakeClientFromItsLockfile) {
  FakeClientRun run("lark-supervisor");
  auto& fake = run.fake;
  run.start();

  auto emitted = [&](std::size_t n) {
    return fake.wait_until([&] { return run.emitter->payloads().size() >= n; }, 5s);
  };
  // Connected and the four payloads after it, the first of which is the Lobby phase from the
  // start-up read.
  ASSERT_TRUE(emitted(5));
  ASSERT_TRUE(fake.wait_until([&] { return run.slot->get().has_value(); }, 5s));
  // The slot must carry the lockfile's port while the session is up.
  EXPECT_EQ(run.slot->get()->port, fake.port());
  fake.push_frames(
      {fakes::FakeFrame::event("/lol-gameflow/v1/gameflow-phase", "Update", R"("ChampSelect")"),
       fakes::FakeFrame::close(1000)});
  std::filesystem::remove_all(run.folder);  // the client has gone: the next pass finds nothing
  // Payloads 5 and 6 come from the pushed frame and the close; payload 7 is the searching that
  // follows once the folder is gone.
  ASSERT_TRUE(emitted(8));
  run.stop();

  const auto payloads = run.emitter->payloads();
  EXPECT_EQ(payloads[0], R"({"kind":"status","status":"connected","region":"EUW"})");
  EXPECT_EQ(payloads[1], R"({"kind":"gameflowPhase","phase":"Lobby"})");
  EXPECT_EQ(payloads[5], R"({"kind":"gameflowPhase","phase":"ChampSelect"})");
  EXPECT_EQ(payloads[6], kDisconnected);
  EXPECT_EQ(payloads[7], kSearching);
  EXPECT_FALSE(run.slot->get().has_value());
  // Every payload goes out under the one event name.
  for (const auto& name : run.emitter->names()) EXPECT_EQ(name, "lcu-event");
  for (const auto& request : fake.requests()) {
    // Every request the fake received carries the Basic header expected for the password written
    // into the lockfile by start.
    EXPECT_EQ(request.header("Authorization"), "Basic cmlvdDpzZWNyZXQ=");
  }
}

// A start-up read that the client takes and never answers costs its resource's first event, not the
// session: the link stays up on the one WebSocket while the client's events flow.
TEST(LcuSupervisor, KeepsOneSessionThroughAStartUpReadThatIsNeverAnswered) {
  FakeClientRun run("lark-supervisor-unanswered");
  auto& fake = run.fake;
  // The champ-select session read is held for 60 s, far past the 300 ms request limit set below.
  fake.set_route("GET", "/lol-champ-select/v1/session", fakes::FakeRoute{200, "{}", 60s});
  LcuSessionOptions session;
  session.request_timeout = 300ms;
  run.start(session);

  // Waits until the session has sent four WebSocket messages, so reading has begun before any
  // frames are pushed.
  ASSERT_TRUE(fake.wait_for_websocket_messages(4, 5s));
  std::vector<fakes::FakeFrame> frames;
  for (const char* phase : {"ChampSelect", "GameStart", "InProgress"}) {
    auto frame = fakes::FakeFrame::event("/lol-gameflow/v1/gameflow-phase", "Update",
                                         std::string("\"") + phase + "\"");
    frame.delay = 400ms;  // spread past the request time limit
    frames.push_back(std::move(frame));
  }
  fake.push_frames(std::move(frames));
  const std::string last = R"({"kind":"gameflowPhase","phase":"InProgress"})";
  // Success is the InProgress phase arriving as the latest payload within 10 s.
  const bool delivered = fake.wait_until(
      [&] {
        const auto p = run.emitter->payloads();
        return !p.empty() && p.back() == last;
      },
      10s);
  // Read before stopping, while the session should still be live.
  const bool slot_filled = run.slot->get().has_value();
  run.stop();

  ASSERT_TRUE(delivered);
  EXPECT_TRUE(slot_filled);
  // One WebSocket and one connected payload show that the session was never reopened.
  EXPECT_EQ(fake.websockets_opened(), 1u);
  const auto payloads = run.emitter->payloads();
  EXPECT_EQ(std::count(payloads.begin(), payloads.end(),
                       R"({"kind":"status","status":"connected","region":"EUW"})"),
            1);
  for (const auto& payload : payloads) {
    // The unanswered resource publishes nothing, and no disconnected appears.
    EXPECT_EQ(payload.find(R"("kind":"champSelect")"), std::string::npos) << payload;
    EXPECT_NE(payload, kDisconnected);
  }
}

// A client that answers none of the start-up reads is judged by its WebSocket once reading begins:
// one frozen from the opening is dropped within the quiet limit of "connected" (before, the whole
// quiet limit only began after the four reads), one that answers the ping stays.
TEST(LcuSupervisor, JudgesAClientThatAnswersNoStartUpReadByItsWebSocket) {
  struct Row {
    const char* what;
    bool frozen;
  };
  for (const auto& row :
       {Row{"frozen from the opening", true}, Row{"only its reads stuck", false}}) {
    SCOPED_TRACE(row.what);
    FakeClientRun run("lark-supervisor-no-reads");
    auto& fake = run.fake;
    // Frozen means the fake stops answering once the WebSocket opens. Otherwise, every followed
    // resource's read is held for 60 s, so each start-up read runs past the 250 ms limit while the
    // WebSocket itself keeps working.
    if (row.frozen) {
      fake.hang_once_websocket_opens();
    } else {
      for (const auto& resource : FOLLOWED_RESOURCES) {
        fake.set_route("GET", std::string(resource.path), fakes::FakeRoute{200, "null", 60s});
      }
    }
    // on_emit runs on the runtime thread, so statuses is shared with the test thread under this
    // mutex.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> statuses;
    run.emitter->on_emit = [&](const std::string& payload) {
      std::lock_guard lock(mutex);
      if (payload.find(R"("kind":"status")") != std::string::npos) {
        statuses.emplace_back(payload, std::chrono::steady_clock::now());
      }
    };
    LcuSessionOptions session;
    session.request_timeout = 250ms;
    // The quiet limit the frozen client must be dropped within, counted from connected;
    // first_answer is the shorter limit for the first reply.
    session.websocket.quiet = 3s;
    session.websocket.first_answer = 400ms;
    run.start(session);

    ASSERT_TRUE(fake.wait_until([&] { return fake.websockets_opened() == 1; }, 5s));
    if (!row.frozen) {
      // Past the four reads, the first answer's limit and a keep-alive ping: then an event.
      std::this_thread::sleep_for(3s);
      fake.push_frames({fakes::FakeFrame::event("/lol-gameflow/v1/gameflow-phase", "Update",
                                                R"("ChampSelect")")});
    }
    // A second status after connected means the session was left.
    const auto ended = [&] {
      std::lock_guard lock(mutex);
      return statuses.size() >= 2;
    };
    // The frozen client gets 10 s to be dropped. The live one must show no second status within 1
    // s of its event.
    const bool left = fake.wait_until(ended, row.frozen ? 10s : 1s);
    run.stop();

    EXPECT_EQ(left, row.frozen);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses[0].first, R"({"kind":"status","status":"connected","region":"EUW"})");
    if (row.frozen) {
      ASSERT_GE(statuses.size(), 2u);
      EXPECT_EQ(statuses[1].first, kDisconnected);
      // Dropped sooner than the 3 s quiet limit, measured from the connected status.
      EXPECT_LT(statuses[1].second - statuses[0].second, session.websocket.quiet);
    } else {
      EXPECT_EQ(run.emitter->payloads().back(),
                R"({"kind":"gameflowPhase","phase":"ChampSelect"})");
      EXPECT_GE(fake.pings_received(), 1u) << "pinged once reading began";
    }
  }
}

}  // namespace
}  // namespace lark::lcu
