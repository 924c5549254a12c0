// The golden files that the page's tests validate their schemas against. Each file holds exactly
// the bytes the host writes; run with LARK_UPDATE_GOLDEN=1 to rewrite them after a deliberate
// change of the wire form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "lcu/events.hpp"
#include "lcu/replay_buffer.hpp"

namespace lark::lcu {
namespace {

// Every golden path below is relative to this folder, whose location is fixed at build time by
// LARK_FIXTURES_DIR.
const std::filesystem::path kContract = std::filesystem::path(LARK_FIXTURES_DIR) / "contract";

// The file is read in binary so line endings are compared byte for byte. A file that cannot be
// opened reads as an empty string, so check_golden must check that the file exists before
// comparing.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With LARK_UPDATE_GOLDEN set, the produced text is written first, so the comparison that follows
// only confirms the write. Without it, a missing file stops this check through ASSERT_TRUE, and
// any byte difference fails.
void check_golden(const std::string& name, const std::string& produced) {
  const auto path = kContract / name;
  if (std::getenv("LARK_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << produced;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path;
  EXPECT_EQ(read_file(path), produced) << name;
}

// The snapshot comes from a recorded client frame passed through the same parser the host uses, so
// its golden files follow any change in parsing. A frame that yields no event throws. std::get and
// the dereference of snapshot require that the frame reads as a champ-select event carrying a
// snapshot.
ChampSelectSnapshot session_snapshot() {
  const RouteResult r = parse_wamp_event(read_file(kContract / "frames/champ-select-session.json"));
  if (!r.event) throw std::runtime_error("the champ-select frame does not read");
  return *std::get<ChampSelectEvent>(r.event->value).snapshot;
}

// Only the cell id is set, so the golden file shows how every other field is written at its
// default.
ChampSelectSnapshot minimal_snapshot() {
  ChampSelectSnapshot s;
  s.localPlayerCellId = 3;
  return s;
}

// Covers the escaping cases: quote, backslash and tab, the control bytes 0x01, 0x1f and 0x7f,
// multi-byte UTF-8, both int64 extremes and empty inner lists. The minimum is written as -max - 1
// because the literal 9223372036854775808 does not fit in long long.
ChampSelectSnapshot escaped_snapshot() {
  ChampSelectSnapshot s;
  s.localPlayerCellId = -1;
  s.isCustomGame = true;
  s.myTeam = {{0, "top\t\"quoted\"\\", 0, 0}, {1, std::string("\x01\x1f\x7f", 3), -5, 7}};
  s.theirTeam = {{9223372036854775807LL, 0}};
  s.bans = {{}, {-9223372036854775807LL - 1}};
  s.actions = {{}, {{1, 2, "vote \xC3\xB1 \xF0\x9F\x98\x80", true, false, true}}};
  s.timer = {"GAME_STARTING", -3, true};
  return s;
}

// Each status and event kind appears with its optional parts both present and absent, for example
// region, queue id, snapshot, and an empty id list.
TEST(ContractFixtures, EventsMatchTheirGoldenFiles) {
  const std::vector<std::pair<std::string, LcuEvent>> events{
      {"events/status-searching.json", LcuEvent::status(LcuStatus::searching)},
      {"events/status-connected.json", LcuEvent::status(LcuStatus::connected, "EUW1")},
      {"events/status-disconnected.json", LcuEvent::status(LcuStatus::disconnected)},
      {"events/gameflow-phase.json", LcuEvent::gameflow_phase("ChampSelect")},
      {"events/gameflow-session.json", LcuEvent::gameflow_session(420, false)},
      {"events/gameflow-session-custom.json", LcuEvent::gameflow_session(std::nullopt, true)},
      {"events/champ-select.json", LcuEvent::champ_select(session_snapshot())},
      {"events/champ-select-ended.json", LcuEvent::champ_select(std::nullopt)},
      {"events/pickable-champions.json", LcuEvent::pickable_champions({266, 103, 84, 12, 32})},
      {"events/pickable-champions-empty.json", LcuEvent::pickable_champions({})},
  };
  for (const auto& [name, event] : events) check_golden(name, lcu_event_json(event));
}

TEST(ContractFixtures, SnapshotsMatchTheirGoldenFiles) {
  const std::vector<std::pair<std::string, ChampSelectSnapshot>> snapshots{
      {"snapshots/minimal.json", minimal_snapshot()},
      {"snapshots/champ-select-session.json", session_snapshot()},
      {"snapshots/escaped-texts.json", escaped_snapshot()},
  };
  for (const auto& [name, snapshot] : snapshots) {
    std::string out;
    write_champ_select_snapshot(out, snapshot);
    check_golden(name, out);
  }
}

// The buffer keeps what it has recorded, so each golden file captures the answer after all records
// made before it, and reordering these calls changes every later file.
TEST(ContractFixtures, ReplayAnswersMatchTheirGoldenFiles) {
  LcuReplayBuffer buffer;
  check_golden("lcu-replay/empty.json", lcu_replay_json(buffer));
  record_lcu_event(buffer, LcuEvent::status(LcuStatus::searching));
  check_golden("lcu-replay/searching.json", lcu_replay_json(buffer));
  // A session start, then the phase changes once more.
  record_lcu_event(buffer, LcuEvent::status(LcuStatus::connected, "LA1"));
  record_lcu_event(buffer, LcuEvent::gameflow_phase("Lobby"));
  record_lcu_event(buffer, LcuEvent::gameflow_session(420, false));
  record_lcu_event(buffer, LcuEvent::champ_select(session_snapshot()));
  record_lcu_event(buffer, LcuEvent::pickable_champions({266, 103, 84}));
  // The phase is recorded a second time after the other kinds, so session.json shows what the
  // buffer answers when a kind repeats.
  record_lcu_event(buffer, LcuEvent::gameflow_phase("ChampSelect"));
  check_golden("lcu-replay/session.json", lcu_replay_json(buffer));
  // Disconnecting comes after a full session, so the file shows what remains of that session once
  // the status changes.
  record_lcu_event(buffer, LcuEvent::status(LcuStatus::disconnected));
  check_golden("lcu-replay/disconnected.json", lcu_replay_json(buffer));
}

}  // namespace
}  // namespace lark::lcu
