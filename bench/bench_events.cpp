// Champ-select frames (ten players, full action lists, about 10 KB each) through the event path:
// JSON read, routing into a snapshot, and the compact write of the event for the page. Beside it,
// on the same frames and in the same run, two anchors: a bare nlohmann-json parse and compact dump
// of the whole frame (it writes all 10 KB back, where the event path writes a 3 KB event), and
// nlohmann-json's check-only pass (`accept`: reads every byte, builds and writes nothing).
// `make bench` runs this with repetitions and hands its JSON to bench/json_v8.mjs, which adds V8's
// JSON.parse + JSON.stringify of the same frames and prints the four side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/json.hpp"
#include "lcu/events.hpp"
#include "lcu/replay_buffer.hpp"

namespace {

using namespace lark;

// A handful of distinct frames: the golden frame with its timer and counter changed.
const std::vector<std::string>& frames() {
  static const std::vector<std::string> all = [] {
    const auto path =
        std::filesystem::path(LARK_FIXTURES_DIR) / "contract/frames/champ-select-session.json";
    std::ifstream in(path, std::ios::binary);
    const std::string base{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (base.empty()) throw std::runtime_error("missing " + path.string());
    std::vector<std::string> out;
    for (int i = 0; i < 16; ++i) {
      std::string f = base;
      const std::string timer = "\"adjustedTimeLeftInPhase\":27431.5";
      f.replace(f.find(timer), timer.size(),
                "\"adjustedTimeLeftInPhase\":" + std::to_string(27431 - i * 997) + ".25");
      const std::string counter = "\"counter\":17";
      f.replace(f.find(counter), counter.size(), "\"counter\":" + std::to_string(17 + i));
      out.push_back(std::move(f));
    }
    return out;
  }();
  return all;
}

void report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The whole path of one frame: parse, route, write.
void BM_ChampSelectFrame_ParseRouteWrite(benchmark::State& state) {
  const auto& all = frames();
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& frame = all[i++ % all.size()];
    lcu::RouteResult r = lcu::parse_wamp_event(frame);
    if (!r.event) state.SkipWithError("frame did not read");
    std::string payload = lcu::lcu_event_json(*r.event);
    benchmark::DoNotOptimize(payload.data());
    bytes += frame.size();
  }
  report(state, bytes);
}
BENCHMARK(BM_ChampSelectFrame_ParseRouteWrite);

// The anchor: nlohmann-json's own parse of the frame and its compact dump.
void BM_ChampSelectFrame_NlohmannParseDump(benchmark::State& state) {
  const auto& all = frames();
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& frame = all[i++ % all.size()];
    std::string text = nlohmann::json::parse(frame).dump();
    benchmark::DoNotOptimize(text.data());
    bytes += frame.size();
  }
  report(state, bytes);
}
BENCHMARK(BM_ChampSelectFrame_NlohmannParseDump);

// The second anchor: nlohmann-json's check-only pass over the frame (no value built, nothing
// written), the least work any reader of the whole frame can do with that library.
void BM_ChampSelectFrame_NlohmannAccept(benchmark::State& state) {
  const auto& all = frames();
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& frame = all[i++ % all.size()];
    const bool valid = nlohmann::json::accept(frame);
    if (!valid) state.SkipWithError("frame did not read");
    benchmark::DoNotOptimize(valid);
    bytes += frame.size();
  }
  report(state, bytes);
}
BENCHMARK(BM_ChampSelectFrame_NlohmannAccept);

// The same path through a generic value of the whole frame, as frames were read before.
void BM_ChampSelectFrame_TreeParseRouteWrite(benchmark::State& state) {
  const auto& all = frames();
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& frame = all[i++ % all.size()];
    lcu::RouteResult r = lcu::parse_wamp_event_from_tree(frame);
    if (!r.event) state.SkipWithError("frame did not read");
    std::string payload = lcu::lcu_event_json(*r.event);
    benchmark::DoNotOptimize(payload.data());
    bytes += frame.size();
  }
  report(state, bytes);
}
BENCHMARK(BM_ChampSelectFrame_TreeParseRouteWrite);

// The same through publishing: record in the replay buffer, then write for the emitter.
class DiscardingEmitter : public lcu::LcuEventEmitter {
 public:
  void emit(std::string_view, std::string payload) override {
    benchmark::DoNotOptimize(payload.data());
  }
};

void BM_ChampSelectFrame_Publish(benchmark::State& state) {
  const auto& all = frames();
  const lcu::LcuPublishContext context{std::make_shared<DiscardingEmitter>(),
                                       std::make_shared<lcu::LcuReplayBuffer>()};
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& frame = all[i++ % all.size()];
    lcu::RouteResult r = lcu::parse_wamp_event(frame);
    if (!r.event) state.SkipWithError("frame did not read");
    lcu::publish_lcu_event(context, std::move(*r.event));
    bytes += frame.size();
  }
  report(state, bytes);
}
BENCHMARK(BM_ChampSelectFrame_Publish);

// The parts on their own, to see where the time goes.
void BM_ChampSelectFrame_ReadRouteOnly(benchmark::State& state) {
  const auto& all = frames();
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& frame = all[i++ % all.size()];
    lcu::RouteResult r = lcu::parse_wamp_event(frame);
    benchmark::DoNotOptimize(r);
    bytes += frame.size();
  }
  report(state, bytes);
}
BENCHMARK(BM_ChampSelectFrame_ReadRouteOnly);

void BM_ChampSelectFrame_JsonParseOnly(benchmark::State& state) {
  const auto& all = frames();
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& frame = all[i++ % all.size()];
    auto v = json::parse(frame);
    benchmark::DoNotOptimize(v);
    bytes += frame.size();
  }
  report(state, bytes);
}
BENCHMARK(BM_ChampSelectFrame_JsonParseOnly);

void BM_ChampSelectEvent_WriteOnly(benchmark::State& state) {
  const lcu::RouteResult r = lcu::parse_wamp_event(frames().front());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string payload = lcu::lcu_event_json(*r.event);
    bytes += payload.size();
    benchmark::DoNotOptimize(payload.data());
  }
  report(state, bytes);
}
BENCHMARK(BM_ChampSelectEvent_WriteOnly);

}  // namespace

BENCHMARK_MAIN();
