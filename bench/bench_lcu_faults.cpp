// How the client link copes with a misbehaving League client, measured against the fake with the
// real supervisor, discovery, sessions and timers (the program's own limits, no shortcuts):
//   - a frozen client (no answer, connection kept): time from the freeze to "disconnected", for
//     one frozen from its WebSocket's opening, just after the start-up reads, and after an event;
//   - a new client while a dead client's lockfile stayed 20 s: time from the new lockfile to
//     "connected";
//   - a client that breaks every session at once (a text frame that is not UTF-8): sessions opened
//     per minute, and when.
// Each runs once, in real time (about three minutes in all). LARK_BENCH_FLAP_SECS shortens the
// flapping window (default 60).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_league_client.hpp"
#include "fakes/lockfile_writer.hpp"
#include "fakes/test_certificates.hpp"
#include "lcu/supervisor.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using lark::fakes::FakeFrame;
using lark::fakes::FakeLeagueClient;
using namespace lark::lcu;
using namespace std::chrono_literals;

const std::string kConnected = R"("status":"connected")";
const std::string kDisconnected = R"("status":"disconnected")";

// Every emit with the time it happened.
class TimedEmitter : public LcuEventEmitter {
 public:
  void emit(std::string_view, std::string payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({Clock::now(), std::move(payload)});
    changed_.notify_all();
  }
  // The time of the first event after `after` whose text holds `part`; none within `limit`.
  std::optional<Clock::time_point> wait_for(const std::string& part, Clock::time_point after,
                                            std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> found;
    changed_.wait_for(lock, limit, [&] {
      for (const auto& [at, text] : events_) {
        if (at >= after && text.find(part) != std::string::npos) {
          found = at;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  std::vector<Clock::time_point> times_of(const std::string& part) {
    std::lock_guard lock(mutex_);
    std::vector<Clock::time_point> out;
    for (const auto& [at, text] : events_) {
      if (text.find(part) != std::string::npos) out.push_back(at);
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<Clock::time_point, std::string>> events_;
};

// The supervisor on its own runtime, finding clients through the lockfile in a scratch folder.
struct Link {
  std::filesystem::path folder;
  std::shared_ptr<TimedEmitter> emitter = std::make_shared<TimedEmitter>();
  boost::asio::io_context ioc;
  std::thread runtime;

  explicit Link(const std::string& name)
      : folder(std::filesystem::temp_directory_path() /
               ("lark-bench-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void start() {
    LcuSessionOptions session;
    session.trusted_pem = lark::fakes::test_certificates().root_pem;
    start_lcu_supervisor(ioc.get_executor(),
                         LcuPublishContext{emitter, std::make_shared<LcuReplayBuffer>()},
                         std::make_shared<LcuConnectionSlot>(),
                         lcu_supervisor_deps(std::make_shared<lark::fakes::FolderDiscovery>(folder), session));
    runtime = std::thread([this] { ioc.run(); });
  }
  ~Link() {
    ioc.stop();
    if (runtime.joinable()) runtime.join();
    std::filesystem::remove_all(folder);
  }
};

void script_client(FakeLeagueClient& fake) {
  fake.set_json_route("/riotclient/region-locale", R"({"region":"EUW"})");
  fake.set_json_route("/lol-gameflow/v1/gameflow-phase", R"("ChampSelect")");
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// When the client freezes: from its WebSocket's opening (no start-up read answered, no frame, no
// pong: measured from "connected"), just after the start-up reads with no event since, or a second
// after an event.
enum class FreezeAt { Opening, AfterStartUp, AfterEvent };

void BM_FrozenClientToDisconnected(benchmark::State& state, FreezeAt when) {
  for (auto _ : state) {
    FakeLeagueClient fake;
    script_client(fake);
    if (when == FreezeAt::Opening) fake.hang_once_websocket_opens();
    Link link("frozen");
    lark::fakes::write_lockfile(link.folder, fake.port(), "secret");
    link.start();
    const auto connected = link.emitter->wait_for(kConnected, Clock::time_point{}, 20s);
    if (!connected) {
      state.SkipWithError("never connected");
      return;
    }
    auto frozen_at = *connected;
    if (when != FreezeAt::Opening) {
      std::this_thread::sleep_for(1s);  // the start-up reads are done
      if (when == FreezeAt::AfterEvent) {
        const auto sent = Clock::now();
        fake.push_frames(
            {FakeFrame::event("/lol-gameflow/v1/gameflow-phase", "Update", R"("Lobby")")});
        if (!link.emitter->wait_for(R"("phase":"Lobby")", sent, 5s)) {
          state.SkipWithError("the event never arrived");
          return;
        }
        std::this_thread::sleep_for(1s);
      }
      frozen_at = Clock::now();
      fake.freeze();
    }
    const auto lost = link.emitter->wait_for(kDisconnected, frozen_at, 120s);
    if (!lost) {
      state.SkipWithError("the frozen client was never given up");
      return;
    }
    state.SetIterationTime(seconds(*lost - frozen_at));
    state.counters["freeze_to_disconnected_s"] = seconds(*lost - frozen_at);
    state.counters["quiet_limit_s"] = seconds(LCU_WEBSOCKET_QUIET_LIMIT);
  }
}

void BM_NewLockfileOverAStaleOneToConnected(benchmark::State& state) {
  for (auto _ : state) {
    std::uint16_t dead_port = 0;
    {
      FakeLeagueClient gone;  // its port is closed again when it goes
      dead_port = gone.port();
    }
    Link link("stale");
    lark::fakes::write_lockfile(link.folder, dead_port, "stale");
    link.start();
    std::this_thread::sleep_for(20s);  // the back-off is in its 30 s wait by now
    FakeLeagueClient fake;
    script_client(fake);
    const auto renewed_at = Clock::now();
    lark::fakes::write_lockfile(link.folder, fake.port(), "secret");
    const auto connected = link.emitter->wait_for(kConnected, renewed_at, 60s);
    if (!connected) {
      state.SkipWithError("the new client was never connected");
      return;
    }
    state.SetIterationTime(seconds(*connected - renewed_at));
    state.counters["new_lockfile_to_connected_s"] = seconds(*connected - renewed_at);
    state.counters["searching_events"] =
        static_cast<double>(link.emitter->times_of(R"("status":"searching")").size());
  }
}

void BM_ClientThatBreaksEverySession(benchmark::State& state) {
  const char* env = std::getenv("LARK_BENCH_FLAP_SECS");
  const std::chrono::seconds window{env != nullptr ? std::atol(env) : 60};
  for (auto _ : state) {
    FakeLeagueClient fake;
    script_client(fake);
    Link link("flapping");
    lark::fakes::write_lockfile(link.folder, fake.port(), "secret");
    const auto start = Clock::now();
    link.start();
    // One breaking frame for each WebSocket that opens, so no session outlives its first frame.
    std::size_t fed = 0;
    while (Clock::now() - start < window) {
      if (fake.wait_until([&] { return fake.websockets_opened() > fed; }, 200ms)) {
        ++fed;
        fake.push_frames({FakeFrame::invalid_utf8()});
      }
    }
    const auto opened = link.emitter->times_of(kConnected);
    std::ostringstream at;
    for (const auto& t : opened) at << (at.tellp() > 0 ? " " : "") << std::lround(seconds(t - start));
    state.SetIterationTime(seconds(window));
    state.counters["sessions_per_minute"] =
        static_cast<double>(opened.size()) * 60.0 / static_cast<double>(window.count());
    state.SetLabel("sessions opened at s: " + at.str());
  }
}

BENCHMARK_CAPTURE(BM_FrozenClientToDisconnected, from_the_opening, FreezeAt::Opening)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FrozenClientToDisconnected, after_the_start_up, FreezeAt::AfterStartUp)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FrozenClientToDisconnected, after_an_event, FreezeAt::AfterEvent)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_NewLockfileOverAStaleOneToConnected)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ClientThatBreaksEverySession)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
