// The few fields that the program keeps of the client's champ-select session, gameflow session and
// region, how they are read from the client's JSON, and how the snapshot is written for the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace lark::json {
class PullReader;
}

namespace lark::lcu {

// Field order below is the order of each record's array form and of its written keys.

struct AllyMember {
  std::int64_t cellId = 0;       // required
  std::string assignedPosition;  // "" when none
  std::int64_t championId = 0;   // 0 when none
  std::int64_t championPickIntent = 0;
  bool operator==(const AllyMember&) const = default;
};

struct EnemyMember {
  std::int64_t cellId = 0;  // required
  std::int64_t championId = 0;
  bool operator==(const EnemyMember&) const = default;
};

struct Bans {
  std::vector<std::int64_t> myTeamBans;
  std::vector<std::int64_t> theirTeamBans;
  bool operator==(const Bans&) const = default;
};

struct Action {
  std::int64_t actorCellId = 0;  // required
  std::int64_t championId = 0;
  std::string type;  // required, kept as the client names it
  bool completed = false;
  bool isInProgress = false;
  // When the client leaves it out, the snapshot reader sets it from whether the actor sits in
  // `myTeam`.
  bool isAllyAction = false;
  bool operator==(const Action&) const = default;
};

struct Timer {
  std::string phase;
  std::int64_t adjustedTimeLeftInPhase = 0;  // milliseconds, rounded from any JSON number
  bool isInfinite = false;
  bool operator==(const Timer&) const = default;
};

struct ChampSelectSnapshot {
  std::int64_t localPlayerCellId = 0;  // required
  bool isCustomGame = false;
  std::vector<AllyMember> myTeam;
  std::vector<EnemyMember> theirTeam;
  Bans bans;
  std::vector<std::vector<Action>> actions;  // grouped as the client groups them
  Timer timer;                               // required
  bool operator==(const ChampSelectSnapshot&) const = default;
};

struct Queue {
  std::int64_t id = -1;  // -1: no known queue
  bool operator==(const Queue&) const = default;
};

struct GameData {
  Queue queue;
  bool isCustomGame = false;
  bool operator==(const GameData&) const = default;
};

struct GameflowSession {
  GameData gameData;
  bool operator==(const GameflowSession&) const = default;
};

struct RegionLocale {
  std::string region;  // required
  bool operator==(const RegionLocale&) const = default;
};

// Readers: nothing when any rule is broken anywhere in the value (no partial record).
std::optional<ChampSelectSnapshot> read_champ_select_snapshot(const json::Value& v);
std::optional<GameflowSession> read_gameflow_session(const json::Value& v);
std::optional<RegionLocale> read_region_locale(const json::Value& v);

// The same readers straight from the JSON text, without a generic value in between: `reader`
// stands before the value and consumes it whatever it holds, so reading can go on after a record
// that failed. False when any rule is broken, or when the text is no JSON (`reader.failed()`).
bool read_champ_select_snapshot(json::PullReader& reader, ChampSelectSnapshot& out);
bool read_gameflow_session(json::PullReader& reader, GameflowSession& out);

// The nested readers, for callers that read such records inside their own.
bool read_ally_member(const json::Value& v, AllyMember& out);
bool read_enemy_member(const json::Value& v, EnemyMember& out);
bool read_bans(const json::Value& v, Bans& out);
bool read_action(const json::Value& v, Action& out);
bool read_timer(const json::Value& v, Timer& out);
bool read_queue(const json::Value& v, Queue& out);
bool read_game_data(const json::Value& v, GameData& out);

// Any JSON number in milliseconds: rounded half away from zero, clamped to the 64-bit range.
bool read_time_left(const json::Value& v, std::int64_t& out);

// What a gameflowSession event carries of a session: the queue id only when it is above 0.
struct GameflowEventValues {
  std::optional<std::int64_t> queueId;
  bool isCustomGame = false;
};
GameflowEventValues gameflow_event_values(const GameflowSession& session);

// Appends the snapshot as one compact JSON object with every field, in declaration order.
void write_champ_select_snapshot(std::string& out, const ChampSelectSnapshot& snapshot);
// The length of that text when every text in the snapshot is valid UTF-8 (as read ones are), so
// that a writer can reserve it at once.
std::size_t champ_select_snapshot_json_size(const ChampSelectSnapshot& snapshot);
// The same, as the next value of a writer that is already under way.
void write_champ_select_snapshot(json::Writer& w, const ChampSelectSnapshot& snapshot);

}  // namespace lark::lcu
