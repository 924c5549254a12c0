// Latency of the event path on loopback: from the moment the fake League client starts writing a
// WebSocket frame to the moment the receive loop emits its LcuEvent (TLS, WebSocket framing,
// parse, route, record in the replay buffer, JSON for the page). Frames go one at a time, so the
// figure is latency, not throughput. Reported: median and 99th percentile per frame kind.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "fakes/fake_league_client.hpp"
#include "fakes/test_certificates.hpp"
#include "lcu/supervisor.hpp"
#include "lcu/websocket.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using lark::fakes::FakeFrame;
using lark::fakes::FakeLeagueClient;
using namespace lark::lcu;

// Counts emits and wakes the bench thread on each.
class SignallingEmitter : public LcuEventEmitter {
 public:
  // Takes the time before locking, so waiting for the mutex is not counted as latency. last_emit
  // and emitted change together under the lock, and notify_all wakes whichever of measure's two
  // waits is pending; both use this condition variable.
  void emit(std::string_view, std::string) override {
    const auto at = Clock::now();
    std::lock_guard lock(mutex);
    last_emit = at;
    ++emitted;
    changed.notify_all();
  }
  // Left public so measure can lock this mutex and wait on this condition variable; measure also
  // guards its own connected flag with it. emitted only grows, so a rise past a value read earlier
  // shows a new emit.
  std::mutex mutex;
  std::condition_variable changed;
  Clock::time_point last_emit;
  std::size_t emitted = 0;
};

// Builds a champ-select session payload by concatenation: five allied and five enemy cells, ten
// completed ban actions and ten pick actions with only the first in progress, the first five of
// each marked as ally actions.
std::string champ_select_data() {
  std::string my = "[", their = "[", bans = "[", picks = "[";
  const char* positions[] = {"top", "jungle", "middle", "bottom", "utility"};
  for (int i = 0; i < 5; ++i) {
    // The separator goes before every element but the first, so each array stays valid JSON.
    my += (i ? "," : "") + std::string("{\"cellId\":") + std::to_string(i) +
          ",\"assignedPosition\":\"" + positions[i] +
          "\",\"championId\":" + std::to_string(100 + i) +
          ",\"championPickIntent\":0,\"summonerId\":" + std::to_string(90000 + i) +
          ",\"spell1Id\":4,\"spell2Id\":14,\"entitledFeatureType\":\"NONE\"}";
    their += (i ? "," : "") + std::string("{\"cellId\":") + std::to_string(5 + i) +
             ",\"championId\":" + std::to_string(200 + i) + ",\"assignedPosition\":\"\"}";
  }
  for (int i = 0; i < 10; ++i) {
    bans += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i) +
            ",\"actorCellId\":" + std::to_string(i) + ",\"championId\":" + std::to_string(300 + i) +
            ",\"type\":\"ban\",\"completed\":true,\"isInProgress\":false,\"isAllyAction\":" +
            (i < 5 ? "true" : "false") + ",\"pickTurn\":1}";
    picks +=
        (i ? "," : "") + std::string("{\"id\":") + std::to_string(10 + i) +
        ",\"actorCellId\":" + std::to_string(i) + ",\"championId\":" + std::to_string(100 + i) +
        ",\"type\":\"pick\",\"completed\":false,\"isInProgress\":" + (i == 0 ? "true" : "false") +
        ",\"isAllyAction\":" + (i < 5 ? "true" : "false") + ",\"pickTurn\":2}";
  }
  // Puts bans and picks into actions as two inner arrays, [[bans],[picks]]; the "]]" after picks
  // closes the picks array and actions together.
  return "{\"localPlayerCellId\":2,\"isCustomGame\":false,\"myTeam\":" + my +
         "],\"theirTeam\":" + their +
         "],\"bans\":{\"myTeamBans\":[300,301,302,303,304],\"theirTeamBans\":[305,306,307,"
         "308,309],\"numBans\":10},\"actions\":[" +
         bans + "]," + picks +
         "]],\"timer\":{\"phase\":"
         "\"BAN_PICK\",\"adjustedTimeLeftInPhase\":29999.6,\"isInfinite\":false,"
         "\"totalTimeInPhase\":30000},\"gameId\":1234567890,\"hasSimultaneousBans\":true}";
}

// Keeps one session open for the whole run: a second thread connects to the fake and stays in
// receive_lcu_events, while each iteration pushes one frame, waits for the emit count to rise and
// records emit time minus the fake's frame-written time as its manual time.
void measure(benchmark::State& state, const char* name, const FakeFrame& frame) {
  FakeLeagueClient fake;
  auto emitter = std::make_shared<SignallingEmitter>();
  LcuPublishContext context{emitter, std::make_shared<LcuReplayBuffer>()};
  std::mutex written_mutex;
  Clock::time_point written;
  fake.on_frame_written([&] {
    std::lock_guard lock(written_mutex);
    written = Clock::now();
  });

  boost::asio::io_context ioc;
  bool connected = false;
  // When the connect fails the coroutine returns without setting connected, so the five-second
  // wait below runs out and the first iteration stops with an error; the completion handler drops
  // any exception.
  boost::asio::co_spawn(
      ioc,
      [&]() -> boost::asio::awaitable<void> {
        const LcuCredentials credentials{"secret", fake.port()};
        auto socket =
            co_await connect_lcu_websocket(credentials, lark::fakes::test_certificates().root_pem);
        if (!socket) co_return;
        {
          std::lock_guard lock(emitter->mutex);
          connected = true;
        }
        emitter->changed.notify_all();
        co_await receive_lcu_events(*socket.value(), context);
      },
      [](std::exception_ptr) {});
  std::thread client([&] { ioc.run(); });
  {
    std::unique_lock lock(emitter->mutex);
    emitter->changed.wait_for(lock, std::chrono::seconds(5), [&] { return connected; });
  }

  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) {
    // Read before the push, so only an emit after this frame is sent can satisfy the wait.
    std::size_t before;
    {
      std::lock_guard lock(emitter->mutex);
      before = emitter->emitted;
    }
    fake.push_frames({frame});
    std::unique_lock lock(emitter->mutex);
    if (!emitter->changed.wait_for(lock, std::chrono::seconds(5),
                                   [&] { return emitter->emitted > before; })) {
      state.SkipWithError("no event arrived");
      break;
    }
    // With one frame in flight per iteration, written and last_emit are this frame's write and
    // emit times.
    std::lock_guard written_lock(written_mutex);
    const auto latency = std::chrono::duration<double>(emitter->last_emit - written);
    state.SetIterationTime(latency.count());
    micros.push_back(latency.count() * 1e6);
  }
  // A close frame with status 1000, normal closure, lets the session end so the client thread's
  // run can return and the join completes.
  fake.push_frames({FakeFrame::close(1000)});
  client.join();

  if (!micros.empty()) {
    std::sort(micros.begin(), micros.end());
    // With 5000 samples the median is element 2500 and the p99 element min(4999, 4950) = 4950; the
    // min keeps the index in range for small counts, so a single sample gives index 0 for both.
    const double median = micros[micros.size() / 2];
    const double p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = micros.back();
    std::printf("%s: frames %zu, median %.1f us, p99 %.1f us, max %.1f us (target p99 < 1000 us)\n",
                name, micros.size(), median, p99, micros.back());
  }
}

void BM_FrameToEvent_GameflowPhase(benchmark::State& state) {
  measure(state, "gameflow phase",
          FakeFrame::event("/lol-gameflow/v1/gameflow-phase", "Update", "\"ChampSelect\""));
}

void BM_FrameToEvent_ChampSelect(benchmark::State& state) {
  const FakeFrame frame =
      FakeFrame::event("/lol-champ-select/v1/session", "Update", champ_select_data());
  state.counters["frame_bytes"] = static_cast<double>(frame.payload.size());
  measure(state, "champ select", frame);
}

}  // namespace

BENCHMARK(BM_FrameToEvent_GameflowPhase)
    ->UseManualTime()
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameToEvent_ChampSelect)
    ->UseManualTime()
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
