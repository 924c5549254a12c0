/*
 * Reads champion-select, gameflow and region records in two ways: from a parsed JSON value through
 * RecordReader, and straight from the text through PullReader, with the same required fields on
 * both paths. Both paths remember which actions left out "isAllyAction" and, only after the whole
 * snapshot is read, decide those actions' side from myTeam, so the key order of the text does not
 * matter. The snapshot is written back as fixed-key JSON: champ_select_snapshot_json_size computes
 * the exact length of what write_champ_select_snapshot emits, and the writer overload reserves
 * that much before writing. The size function and the text writer must change together.
 */
#include "lcu/records.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "json/pull.hpp"

namespace lark::lcu {

using json::read_bool;
using json::read_int;
using json::read_int_list;
using json::read_string;
using json::RecordReader;

bool read_ally_member(const json::Value& v, AllyMember& out) {
  AllyMember m;
  RecordReader r(v, 4);
  // Only cellId is required; an optional field that is missing keeps the default of AllyMember.
  r.required(0, "cellId", m.cellId, read_int)
      .optional(1, "assignedPosition", m.assignedPosition, read_string)
      .optional(2, "championId", m.championId, read_int)
      .optional(3, "championPickIntent", m.championPickIntent, read_int);
  return r.finish(m, out);
}

bool read_enemy_member(const json::Value& v, EnemyMember& out) {
  EnemyMember m;
  RecordReader r(v, 2);
  // cellId is required and championId is optional.
  r.required(0, "cellId", m.cellId, read_int).optional(1, "championId", m.championId, read_int);
  return r.finish(m, out);
}

bool read_bans(const json::Value& v, Bans& out) {
  Bans b;
  RecordReader r(v, 2);
  // Both lists are optional, so an empty object reads as two empty lists.
  r.optional(0, "myTeamBans", b.myTeamBans, read_int_list)
      .optional(1, "theirTeamBans", b.theirTeamBans, read_int_list);
  return r.finish(b, out);
}

namespace {

// Reads into an optional so that a missing "isAllyAction" can be told apart from false.
bool read_flag(const json::Value& v, std::optional<bool>& out) {
  bool flag = false;
  if (!read_bool(v, flag)) return false;
  out = flag;
  return true;
}

// An action, and whether the client said which team it belongs to.
bool read_action_and_side(const json::Value& v, Action& out, bool& side_given) {
  Action a;
  std::optional<bool> ally;
  RecordReader r(v, 6);
  r.required(0, "actorCellId", a.actorCellId, read_int)
      .optional(1, "championId", a.championId, read_int)
      .required(2, "type", a.type, read_string)
      .optional(3, "completed", a.completed, read_bool)
      .optional(4, "isInProgress", a.isInProgress, read_bool)
      .optional(5, "isAllyAction", ally, read_flag);
  // Missing means false for now; side_given lets the snapshot readers correct it later.
  a.isAllyAction = ally.value_or(false);
  side_given = ally.has_value();
  return r.finish(a, out);
}

}  // namespace

// The side flag is dropped here, so an action read alone without "isAllyAction" stays on the enemy
// side.
bool read_action(const json::Value& v, Action& out) {
  bool side_given = false;
  return read_action_and_side(v, out, side_given);
}

namespace {

std::int64_t rounded_time_left(double d) {
  d = std::round(d);  // halves away from zero
  // Clamp before converting: a cast of an out-of-range double is undefined.
  constexpr double kTwo63 = 9223372036854775808.0;
  // Example: 2.5 rounds to 3 and -2.5 to -3; 1e19 and infinity clamp to the int64 maximum.
  if (d >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (d <= -kTwo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

}  // namespace

bool read_time_left(const json::Value& v, std::int64_t& out) {
  double d = 0;
  // NaN is refused before rounding, so every value that reaches the cast is ordered.
  if (!json::read_number(v, d) || std::isnan(d)) return false;
  // Fractional times are accepted: 29876.6 becomes 29877.
  out = rounded_time_left(d);
  return true;
}

bool read_timer(const json::Value& v, Timer& out) {
  Timer t;
  RecordReader r(v, 3);
  // All three timer fields are optional.
  r.optional(0, "phase", t.phase, read_string)
      .optional(1, "adjustedTimeLeftInPhase", t.adjustedTimeLeftInPhase, read_time_left)
      .optional(2, "isInfinite", t.isInfinite, read_bool);
  return r.finish(t, out);
}

namespace {

// The actions, noting in flattened order which ones named their team.
bool read_actions(const json::Value& v, std::vector<std::vector<Action>>& out,
                  std::vector<bool>& sides_given) {
  std::vector<bool> sides;
  // Sides are pushed only for actions that read, one entry per action in flattened order across
  // all groups.
  auto read_action_noting_side = [&sides](const json::Value& e, Action& a) {
    bool given = false;
    if (!read_action_and_side(e, a, given)) return false;
    sides.push_back(given);
    return true;
  };
  auto read_group = [&read_action_noting_side](const json::Value& e, std::vector<Action>& group) {
    return json::read_list(e, group, read_action_noting_side);
  };
  if (!json::read_list(v, out, read_group)) return false;
  // The collected flags replace the caller's only when the whole list read.
  sides_given = std::move(sides);
  return true;
}

// Older clients and custom lobbies leave out `isAllyAction`: such an action belongs to the
// player's team when its actor sits in `myTeam`, so a ban is not shown on the wrong side.
bool actor_in_my_team(const ChampSelectSnapshot& s, const Action& action) {
  return std::any_of(s.myTeam.begin(), s.myTeam.end(),
                     [&](const AllyMember& m) { return m.cellId == action.actorCellId; });
}

// Walks the actions in the same flattened order as read_actions, so entry i of sides_given belongs
// to the i-th action.
void side_by_actor_cell(ChampSelectSnapshot& s, const std::vector<bool>& sides_given) {
  std::size_t i = 0;
  for (auto& group : s.actions) {
    for (auto& action : group) {
      // Only actions that left out their side are overwritten; the bound guards a flag list
      // shorter than the actions.
      if (i < sides_given.size() && !sides_given[i]) {
        action.isAllyAction = actor_in_my_team(s, action);
      }
      ++i;
    }
  }
}

bool read_my_team(const json::Value& v, std::vector<AllyMember>& out) {
  return json::read_list(v, out, read_ally_member);
}

bool read_their_team(const json::Value& v, std::vector<EnemyMember>& out) {
  return json::read_list(v, out, read_enemy_member);
}

}  // namespace

std::optional<ChampSelectSnapshot> read_champ_select_snapshot(const json::Value& v) {
  ChampSelectSnapshot s;
  RecordReader r(v, 7);
  // localPlayerCellId and timer are required; every other field is optional.
  r.required(0, "localPlayerCellId", s.localPlayerCellId, read_int)
      .optional(1, "isCustomGame", s.isCustomGame, read_bool)
      .optional(2, "myTeam", s.myTeam, read_my_team)
      .optional(3, "theirTeam", s.theirTeam, read_their_team)
      .optional(4, "bans", s.bans, read_bans);
  // The actions reader is the only one with an extra output, so a lambda passes the side flags out
  // of it.
  std::vector<bool> sides_given;
  r.optional(5, "actions", s.actions,
             [&sides_given](const json::Value& f, std::vector<std::vector<Action>>& out) {
               return read_actions(f, out, sides_given);
             })
      .required(6, "timer", s.timer, read_timer);
  if (!r.ok()) return std::nullopt;
  // The sides are fixed only after the whole record is read, so myTeam is known even when it
  // follows "actions".
  side_by_actor_cell(s, sides_given);
  return s;
}

bool read_queue(const json::Value& v, Queue& out) {
  Queue q;
  RecordReader r(v, 1);
  // A missing queue id keeps the default of Queue.
  r.optional(0, "id", q.id, read_int);
  return r.finish(q, out);
}

bool read_game_data(const json::Value& v, GameData& out) {
  GameData g;
  RecordReader r(v, 2);
  r.optional(0, "queue", g.queue, read_queue)
      .optional(1, "isCustomGame", g.isCustomGame, read_bool);
  return r.finish(g, out);
}

std::optional<GameflowSession> read_gameflow_session(const json::Value& v) {
  GameflowSession s;
  RecordReader r(v, 1);
  // A session without "gameData" still reads, with default game data.
  r.optional(0, "gameData", s.gameData, read_game_data);
  if (!r.ok()) return std::nullopt;
  return s;
}

std::optional<RegionLocale> read_region_locale(const json::Value& v) {
  RegionLocale rl;
  RecordReader r(v, 1);
  // "region" is the only field read, and it is required.
  r.required(0, "region", rl.region, read_string);
  if (!r.ok()) return std::nullopt;
  return rl;
}

// The same records read straight from the text: each field is read where its key stands, and a
// repeated key reads again over the earlier value.

namespace {

using json::PullReader;

int ally_field(std::string_view key) {
  // Matching on the key's length first leaves at most one comparison per key; each index must
  // match a case of pull_ally.
  switch (key.size()) {
    case 6:
      return key == "cellId" ? 0 : -1;
    case 16:
      return key == "assignedPosition" ? 1 : -1;
    case 10:
      return key == "championId" ? 2 : -1;
    case 18:
      return key == "championPickIntent" ? 3 : -1;
    default:
      return -1;
  }
}

bool pull_ally(PullReader& r, AllyMember& m) {
  // The record is reset first so a reused object keeps nothing from an earlier element.
  m = AllyMember{};
  // The set bits of the mask are the required fields, the same as the tree reader's: here bit 0,
  // cellId.
  return json::pull_record<4>(r, 0b1u, ally_field, [&](int i) {
    switch (i) {
      case 0:
        return r.read_int(m.cellId);
      case 1:
        return r.read_string(m.assignedPosition);
      case 2:
        return r.read_int(m.championId);
      default:
        // Index 3, championPickIntent.
        return r.read_int(m.championPickIntent);
    }
  });
}

int enemy_field(std::string_view key) {
  if (key == "cellId") return 0;
  if (key == "championId") return 1;
  return -1;
}

bool pull_enemy(PullReader& r, EnemyMember& m) {
  m = EnemyMember{};
  // cellId (bit 0) is required and championId is optional.
  return json::pull_record<2>(r, 0b1u, enemy_field, [&](int i) {
    return i == 0 ? r.read_int(m.cellId) : r.read_int(m.championId);
  });
}

int bans_field(std::string_view key) {
  if (key == "myTeamBans") return 0;
  if (key == "theirTeamBans") return 1;
  return -1;
}

bool pull_bans(PullReader& r, Bans& b) {
  b = Bans{};
  // Both lists are optional; the index picks the list to fill.
  return json::pull_record<2>(r, 0u, bans_field, [&](int i) {
    return json::pull_int_list(r, i == 0 ? b.myTeamBans : b.theirTeamBans);
  });
}

int action_field(std::string_view key) {
  switch (key.size()) {
    case 11:
      return key == "actorCellId" ? 0 : -1;
    case 10:
      return key == "championId" ? 1 : -1;
    case 4:
      return key == "type" ? 2 : -1;
    case 9:
      return key == "completed" ? 3 : -1;
    case 12:
      // The two 12-byte keys share a length, so this case compares twice.
      if (key == "isInProgress") return 4;
      return key == "isAllyAction" ? 5 : -1;
    default:
      return -1;
  }
}

// The actions, in reading order, that did not say which team they belong to.
struct UnsidedActions {
  // Counts every action pulled since the last reset, with or without a side.
  std::size_t read = 0;
  std::vector<std::size_t> unsided;  // stays unallocated while every action names its team
  // Called when an "actions" key is met, so a repeated key does not leave indexes from the list
  // read before.
  void reset() {
    read = 0;
    unsided.clear();
  }
};

bool pull_action(PullReader& r, Action& a, UnsidedActions& sides) {
  a = Action{};
  bool side_given = false;
  // The mask 0b101 requires actorCellId and type, as the tree reader does.
  const bool ok = json::pull_record<6>(r, 0b101u, action_field, [&](int i) {
    switch (i) {
      case 0:
        return r.read_int(a.actorCellId);
      case 1:
        return r.read_int(a.championId);
      case 2:
        return r.read_string(a.type);
      case 3:
        return r.read_bool(a.completed);
      case 4:
        return r.read_bool(a.isInProgress);
      default:
        // The flag is set when the key appears; if its value fails to read, the whole action fails
        // anyway.
        side_given = true;
        return r.read_bool(a.isAllyAction);
    }
  });
  if (!ok) return false;
  // Example: actions A (side given), B and C (not) leave unsided [1, 2] and read 3.
  if (!side_given) sides.unsided.push_back(sides.read);
  ++sides.read;
  return true;
}

int timer_field(std::string_view key) {
  if (key == "phase") return 0;
  if (key == "adjustedTimeLeftInPhase") return 1;
  if (key == "isInfinite") return 2;
  return -1;
}

bool pull_timer(PullReader& r, Timer& t) {
  t = Timer{};
  return json::pull_record<3>(r, 0u, timer_field, [&](int i) {
    switch (i) {
      case 0:
        return r.read_string(t.phase);
      case 1: {
        double d = 0;
        if (!r.read_double(d)) return false;
        // Rounded and clamped as in the tree reader.
        t.adjustedTimeLeftInPhase = rounded_time_left(d);
        return true;
      }
      default:
        return r.read_bool(t.isInfinite);
    }
  });
}

int snapshot_field(std::string_view key) {
  switch (key.size()) {
    case 17:
      // Each index here must match a case of read_champ_select_snapshot.
      return key == "localPlayerCellId" ? 0 : -1;
    case 12:
      return key == "isCustomGame" ? 1 : -1;
    case 6:
      return key == "myTeam" ? 2 : -1;
    case 9:
      return key == "theirTeam" ? 3 : -1;
    case 4:
      return key == "bans" ? 4 : -1;
    case 7:
      return key == "actions" ? 5 : -1;
    case 5:
      return key == "timer" ? 6 : -1;
    default:
      return -1;
  }
}

int queue_field(std::string_view key) { return key == "id" ? 0 : -1; }

bool pull_queue(PullReader& r, Queue& q) {
  q = Queue{};
  // The only field is optional; its index is not needed.
  return json::pull_record<1>(r, 0u, queue_field, [&](int) { return r.read_int(q.id); });
}

int game_data_field(std::string_view key) {
  if (key == "queue") return 0;
  if (key == "isCustomGame") return 1;
  return -1;
}

bool pull_game_data(PullReader& r, GameData& g) {
  g = GameData{};
  return json::pull_record<2>(r, 0u, game_data_field, [&](int i) {
    // The queue is a nested record and isCustomGame is optional.
    return i == 0 ? pull_queue(r, g.queue) : r.read_bool(g.isCustomGame);
  });
}

int gameflow_field(std::string_view key) { return key == "gameData" ? 0 : -1; }

}  // namespace

bool read_champ_select_snapshot(json::PullReader& r, ChampSelectSnapshot& s) {
  // Reset first, so fields missing from the text keep their defaults rather than earlier values.
  s = ChampSelectSnapshot{};
  UnsidedActions sides;
  const auto read_action = [&sides](PullReader& reader, Action& a) {
    return pull_action(reader, a, sides);
  };
  const auto read_group = [&read_action](PullReader& reader, std::vector<Action>& group) {
    return json::pull_list<Action, 12>(reader, group, read_action);
  };
  // The mask 0b1000001 requires localPlayerCellId (bit 0) and timer (bit 6).
  const bool ok = json::pull_record<7>(r, 0b1000001u, snapshot_field, [&](int i) {
    switch (i) {
      case 0:
        return r.read_int(s.localPlayerCellId);
      case 1:
        return r.read_bool(s.isCustomGame);
      case 2:
        return json::pull_list<AllyMember, 8>(r, s.myTeam, pull_ally);
      case 3:
        return json::pull_list<EnemyMember, 8>(r, s.theirTeam, pull_enemy);
      case 4:
        return pull_bans(r, s.bans);
      case 5:
        // A repeated "actions" key reads the list again, so the indexes from the earlier list are
        // dropped with it.
        sides.reset();
        return json::pull_list<std::vector<Action>, 16>(r, s.actions, read_group);
      default:
        return pull_timer(r, s.timer);
    }
  });
  if (!ok) return false;
  // The fix-up waits until the whole record is read, so a myTeam after "actions" still counts.
  if (!sides.unsided.empty()) {
    std::size_t flat = 0, next = 0;
    for (auto& group : s.actions) {
      for (auto& action : group) {
        // The indexes were pushed in reading order and so ascend: with unsided [1, 2], only the
        // second and third actions get their side from actor_in_my_team.
        if (next < sides.unsided.size() && sides.unsided[next] == flat) {
          action.isAllyAction = actor_in_my_team(s, action);
          ++next;
        }
        ++flat;
      }
    }
  }
  return true;
}

bool read_gameflow_session(json::PullReader& r, GameflowSession& s) {
  s = GameflowSession{};
  // Only gameData is read; it is optional.
  return json::pull_record<1>(r, 0u, gameflow_field,
                              [&](int) { return pull_game_data(r, s.gameData); });
}

GameflowEventValues gameflow_event_values(const GameflowSession& session) {
  GameflowEventValues values;
  const std::int64_t id = session.gameData.queue.id;
  // A queue id of zero or below, including the default when it is missing, leaves queueId unset.
  if (id > 0) values.queueId = id;
  values.isCustomGame = session.gameData.isCustomGame;
  return values;
}

namespace {

// Records are written straight into the text: their keys and punctuation are fixed pieces.
namespace piece {
// Each piece opens with the punctuation that closes what came before: kTheirTeam ends myTeam's
// array, kBans ends theirTeam's and opens the bans object, kActions closes it, kTimer ends the
// actions and opens the timer, and kEnd closes the timer and the snapshot.
constexpr std::string_view kSnapshot = R"({"localPlayerCellId":)";
constexpr std::string_view kIsCustomGame = R"(,"isCustomGame":)";
constexpr std::string_view kMyTeam = R"(,"myTeam":[)";
constexpr std::string_view kAlly = R"({"cellId":)";
constexpr std::string_view kAssignedPosition = R"(,"assignedPosition":)";
constexpr std::string_view kChampionId = R"(,"championId":)";
constexpr std::string_view kChampionPickIntent = R"(,"championPickIntent":)";
constexpr std::string_view kTheirTeam = R"(],"theirTeam":[)";
constexpr std::string_view kEnemy = R"({"cellId":)";
constexpr std::string_view kBans = R"(],"bans":{"myTeamBans":)";
constexpr std::string_view kTheirTeamBans = R"(,"theirTeamBans":)";
constexpr std::string_view kActions = R"(},"actions":[)";
constexpr std::string_view kAction = R"({"actorCellId":)";
constexpr std::string_view kType = R"(,"type":)";
constexpr std::string_view kCompleted = R"(,"completed":)";
constexpr std::string_view kIsInProgress = R"(,"isInProgress":)";
constexpr std::string_view kIsAllyAction = R"(,"isAllyAction":)";
constexpr std::string_view kTimer = R"(],"timer":{"phase":)";
constexpr std::string_view kTimeLeft = R"(,"adjustedTimeLeftInPhase":)";
constexpr std::string_view kIsInfinite = R"(,"isInfinite":)";
constexpr std::string_view kEnd = "}}";
}  // namespace piece

void write_int_list(std::string& out, const std::vector<std::int64_t>& list) {
  // An empty list is written as [].
  out.push_back('[');
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out.push_back(',');
    json::write_int(out, list[i]);
  }
  out.push_back(']');
}

// Decimal digits of an integer, its sign included.
std::size_t int_size(std::int64_t n) {
  // Must agree with what json::write_int emits: -12345 gives 2, then four divisions make 6.
  std::size_t size = n < 0 ? 2 : 1;
  // The magnitude is negated in unsigned arithmetic, so the int64 minimum does not overflow.
  auto magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  while (magnitude >= 10) {
    magnitude /= 10;
    ++size;
  }
  return size;
}

// The lengths of "true" and "false".
std::size_t bool_size(bool b) { return b ? 4 : 5; }

// The written size of a text: its bytes, the quotes and what escaping adds (exact for UTF-8).
std::size_t text_size(std::string_view text) {
  // Must mirror json::write_string's escaping: "a\tb" counts 3 bytes, 2 quotes and 1 for the
  // escape, making 6; other control bytes become six-character escapes, so they add 5.
  std::size_t size = text.size() + 2;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u == '"' || u == '\\' || u == '\b' || u == '\t' || u == '\n' || u == '\f' || u == '\r') {
      size += 1;
    } else if (u < 0x20) {
      size += 5;
    }
  }
  return size;
}

std::size_t int_list_size(const std::vector<std::int64_t>& list) {
  // Two brackets plus a comma between each pair: [5,-7] counts 1 + 2, then 1 and 2 digits, making
  // 6.
  std::size_t size = list.empty() ? 2 : 1 + list.size();
  for (std::int64_t n : list) size += int_size(n);
  return size;
}

// Each element of a list but the first is preceded by a comma.
std::size_t commas(std::size_t count) { return count == 0 ? 0 : count - 1; }

}  // namespace

// Adds the pieces in the writer's order; each record adds 1 for its closing brace and each action
// group adds 2 for its brackets.
std::size_t champ_select_snapshot_json_size(const ChampSelectSnapshot& s) {
  using namespace piece;
  std::size_t size = kSnapshot.size() + int_size(s.localPlayerCellId) + kIsCustomGame.size() +
                     bool_size(s.isCustomGame) + kMyTeam.size() + commas(s.myTeam.size());
  for (const AllyMember& m : s.myTeam) {
    size += kAlly.size() + int_size(m.cellId) + kAssignedPosition.size() +
            text_size(m.assignedPosition) + kChampionId.size() + int_size(m.championId) +
            kChampionPickIntent.size() + int_size(m.championPickIntent) + 1;
  }
  size += kTheirTeam.size() + commas(s.theirTeam.size());
  for (const EnemyMember& m : s.theirTeam) {
    size += kEnemy.size() + int_size(m.cellId) + kChampionId.size() + int_size(m.championId) + 1;
  }
  size += kBans.size() + int_list_size(s.bans.myTeamBans) + kTheirTeamBans.size() +
          int_list_size(s.bans.theirTeamBans) + kActions.size() + commas(s.actions.size());
  for (const auto& group : s.actions) {
    size += 2 + commas(group.size());
    for (const Action& a : group) {
      size += kAction.size() + int_size(a.actorCellId) + kChampionId.size() +
              int_size(a.championId) + kType.size() + text_size(a.type) + kCompleted.size() +
              bool_size(a.completed) + kIsInProgress.size() + bool_size(a.isInProgress) +
              kIsAllyAction.size() + bool_size(a.isAllyAction) + 1;
    }
  }
  size += kTimer.size() + text_size(s.timer.phase) + kTimeLeft.size() +
          int_size(s.timer.adjustedTimeLeftInPhase) + kIsInfinite.size() +
          bool_size(s.timer.isInfinite) + kEnd.size();
  return size;
}

void write_champ_select_snapshot(std::string& out, const ChampSelectSnapshot& s) {
  using namespace piece;
  // Every field is written whether or not it was read, so missing optional fields come out as
  // their defaults.
  out.append(kSnapshot);
  json::write_int(out, s.localPlayerCellId);
  out.append(kIsCustomGame);
  json::write_bool(out, s.isCustomGame);
  out.append(kMyTeam);
  for (std::size_t i = 0; i < s.myTeam.size(); ++i) {
    const AllyMember& m = s.myTeam[i];
    // A comma goes before every element but the first, which commas() counts.
    if (i > 0) out.push_back(',');
    out.append(kAlly);
    json::write_int(out, m.cellId);
    out.append(kAssignedPosition);
    json::write_string(out, m.assignedPosition);
    out.append(kChampionId);
    json::write_int(out, m.championId);
    out.append(kChampionPickIntent);
    json::write_int(out, m.championPickIntent);
    out.push_back('}');
  }
  out.append(kTheirTeam);
  for (std::size_t i = 0; i < s.theirTeam.size(); ++i) {
    const EnemyMember& m = s.theirTeam[i];
    if (i > 0) out.push_back(',');
    out.append(kEnemy);
    json::write_int(out, m.cellId);
    out.append(kChampionId);
    json::write_int(out, m.championId);
    out.push_back('}');
  }
  out.append(kBans);
  write_int_list(out, s.bans.myTeamBans);
  out.append(kTheirTeamBans);
  write_int_list(out, s.bans.theirTeamBans);
  out.append(kActions);
  for (std::size_t g = 0; g < s.actions.size(); ++g) {
    if (g > 0) out.push_back(',');
    // Each group becomes a nested array inside "actions".
    out.push_back('[');
    const auto& group = s.actions[g];
    for (std::size_t i = 0; i < group.size(); ++i) {
      const Action& a = group[i];
      if (i > 0) out.push_back(',');
      out.append(kAction);
      json::write_int(out, a.actorCellId);
      out.append(kChampionId);
      json::write_int(out, a.championId);
      out.append(kType);
      json::write_string(out, a.type);
      out.append(kCompleted);
      json::write_bool(out, a.completed);
      out.append(kIsInProgress);
      json::write_bool(out, a.isInProgress);
      out.append(kIsAllyAction);
      json::write_bool(out, a.isAllyAction);
      out.push_back('}');
    }
    out.push_back(']');
  }
  out.append(kTimer);
  json::write_string(out, s.timer.phase);
  out.append(kTimeLeft);
  json::write_int(out, s.timer.adjustedTimeLeftInPhase);
  out.append(kIsInfinite);
  json::write_bool(out, s.timer.isInfinite);
  out.append(kEnd);
}

void write_champ_select_snapshot(json::Writer& w, const ChampSelectSnapshot& s) {
  std::string text;
  // The size is only a reservation, so a miscount costs a reallocation, not wrong text.
  text.reserve(champ_select_snapshot_json_size(s));
  write_champ_select_snapshot(text, s);
  // The snapshot reaches the writer as a single raw piece of text.
  w.raw(text);
}

}  // namespace lark::lcu
