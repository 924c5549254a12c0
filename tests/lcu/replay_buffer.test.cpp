/*
 * Tests LcuReplayBuffer through record_lcu_event and lcu_replay_json, and the publish path that
 * feeds it. The buffer keeps the latest event of each of the five kinds, placed by the arrival of
 * that latest one, and some status events clear what came before. publish_lcu_event must record
 * into the buffer before calling the emitter, and must keep the event when the emitter throws or
 * is null. Helpers build one event of each kind, with constants holding the JSON each is expected
 * to serialize to.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lcu/replay_buffer.hpp"

namespace lark::lcu {
namespace {

LcuEvent searching() {
  return LcuEvent::status(LcuStatus::searching);
}
LcuEvent connected(const char* region = "EUW1") {
  return LcuEvent::status(LcuStatus::connected, region);
}
LcuEvent disconnected() {
  return LcuEvent::status(LcuStatus::disconnected);
}
LcuEvent phase(const char* p) {
  return LcuEvent::gameflow_phase(p);
}
LcuEvent session() {
  return LcuEvent::gameflow_session(420, false);
}
LcuEvent champ() {
  return LcuEvent::champ_select(std::nullopt);
}
LcuEvent pickable() {
  return LcuEvent::pickable_champions({1, 2});
}

// Statuses other than connected serialize their region as null.
constexpr const char* kSearching = R"({"kind":"status","status":"searching","region":null})";
constexpr const char* kConnected = R"({"kind":"status","status":"connected","region":"EUW1"})";
constexpr const char* kDisconnected = R"({"kind":"status","status":"disconnected","region":null})";
constexpr const char* kSession = R"({"kind":"gameflowSession","queueId":420,"isCustomGame":false})";
constexpr const char* kChamp = R"({"kind":"champSelect","snapshot":null})";
constexpr const char* kPickable = R"({"kind":"pickableChampions","ids":[1,2]})";

// Joins already serialized events with commas inside brackets; no parts gives "[]".
std::string join(const std::vector<std::string>& parts) {
  std::string out = "[";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
  return out + "]";
}

// A later event of a kind removes the earlier one and goes to the end: phase Lobby is dropped for
// ChampSelect, and connected replaces searching as the status. A disconnected status clears
// everything else, leaving itself alone.
TEST(ReplayBuffer, KeepsTheLatestOfEachKindInArrivalOrder) {
  const struct {
    std::vector<LcuEvent> events;
    std::string answer;
  } cases[] = {
      {{}, "[]"},
      {{searching()}, join({kSearching})},
      {{searching(), connected(), phase("Lobby"), session(), champ(), pickable(),
        phase("ChampSelect")},
       join({kConnected, kSession, kChamp, kPickable,
             R"({"kind":"gameflowPhase","phase":"ChampSelect"})"})},
      {{searching(), connected(), phase("Lobby"), session(), champ(), pickable(),
        phase("ChampSelect"), disconnected()},
       join({kDisconnected})},
      // A connected status replaces only the status, at the end.
      {{connected("NA1"), phase("Lobby"), session(), connected()},
       join({R"({"kind":"gameflowPhase","phase":"Lobby"})", kSession, kConnected})},
      // Searching empties everything, itself included; then new events pile up after it.
      {{phase("Lobby"), searching(), phase("None")},
       join({kSearching, R"({"kind":"gameflowPhase","phase":"None"})"})},
  };
  for (const auto& c : cases) {
    LcuReplayBuffer buffer;
    for (const auto& e : c.events) record_lcu_event(buffer, e);
    EXPECT_EQ(lcu_replay_json(buffer), c.answer);
    // Five kinds exist, so the buffer never holds more than five events.
    EXPECT_LE(buffer.events().size(), 5u);
  }
}

// Takes a snapshot of the buffer each time emit is called, then keeps "name payload", and with
// `fail` set throws after recording, as an emitter whose window is gone would.
class RecordingEmitter : public LcuEventEmitter {
 public:
  explicit RecordingEmitter(std::shared_ptr<LcuReplayBuffer> buffer, bool fail = false)
      : buffer_(std::move(buffer)), fail_(fail) {}

  // The snapshot is taken before anything else in emit, so it shows the buffer as
  // publish_lcu_event left it before emitting.
  void emit(std::string_view name, std::string payload) override {
    // Recorded before emitted: the buffer already holds the event.
    seen_in_buffer.push_back(lcu_replay_json(*buffer_));
    emitted.push_back(std::string(name) + " " + payload);
    if (fail_) throw std::runtime_error("window gone");
  }

  std::vector<std::string> emitted;
  std::vector<std::string> seen_in_buffer;

 private:
  std::shared_ptr<LcuReplayBuffer> buffer_;
  bool fail_;
};

// Both events go out under the name lcu-event, in publish order.
TEST(PublishLcuEvent, RecordsThenEmits) {
  auto buffer = std::make_shared<LcuReplayBuffer>();
  auto emitter = std::make_shared<RecordingEmitter>(buffer);
  const LcuPublishContext context{emitter, buffer};
  publish_lcu_event(context, searching());
  publish_lcu_event(context, connected());
  EXPECT_EQ(emitter->emitted, (std::vector<std::string>{std::string("lcu-event ") + kSearching,
                                                        std::string("lcu-event ") + kConnected}));
  // At the second emit the buffer holds only connected, because connected replaced searching as
  // the status.
  EXPECT_EQ(emitter->seen_in_buffer.back(), join({kConnected}));
}

TEST(PublishLcuEvent, FailedEmitKeepsTheEvent) {
  auto buffer = std::make_shared<LcuReplayBuffer>();
  auto emitter = std::make_shared<RecordingEmitter>(buffer, /*fail=*/true);
  // The emitter throws; the test can go on only because publish_lcu_event does not let the
  // exception out, and the event is still in the buffer.
  publish_lcu_event({emitter, buffer}, champ());
  EXPECT_EQ(emitter->emitted.size(), 1u);
  EXPECT_EQ(lcu_replay_json(*buffer), join({kChamp}));
  // With no emitter the event is only recorded, after the one kept from the failed emit.
  publish_lcu_event({nullptr, buffer}, pickable());  // no window yet
  EXPECT_EQ(lcu_replay_json(*buffer), join({kChamp, kPickable}));
}

}  // namespace
}  // namespace lark::lcu
