#include "lcu/records.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace lark::lcu {

using json::read_bool;
using json::read_int;
using json::read_int_list;
using json::read_string;
using json::RecordReader;

bool read_ally_member(const json::Value& v, AllyMember& out) {
  AllyMember m;
  RecordReader r(v, 4);
  r.required(0, "cellId", m.cellId, read_int)
      .optional(1, "assignedPosition", m.assignedPosition, read_string)
      .optional(2, "championId", m.championId, read_int)
      .optional(3, "championPickIntent", m.championPickIntent, read_int);
  return r.finish(m, out);
}

bool read_enemy_member(const json::Value& v, EnemyMember& out) {
  EnemyMember m;
  RecordReader r(v, 2);
  r.required(0, "cellId", m.cellId, read_int).optional(1, "championId", m.championId, read_int);
  return r.finish(m, out);
}

bool read_bans(const json::Value& v, Bans& out) {
  Bans b;
  RecordReader r(v, 2);
  r.optional(0, "myTeamBans", b.myTeamBans, read_int_list)
      .optional(1, "theirTeamBans", b.theirTeamBans, read_int_list);
  return r.finish(b, out);
}

namespace {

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
  a.isAllyAction = ally.value_or(false);
  side_given = ally.has_value();
  return r.finish(a, out);
}

}  // namespace

bool read_action(const json::Value& v, Action& out) {
  bool side_given = false;
  return read_action_and_side(v, out, side_given);
}

bool read_time_left(const json::Value& v, std::int64_t& out) {
  double d = 0;
  if (!json::read_number(v, d) || std::isnan(d)) return false;
  d = std::round(d);  // halves away from zero
  // Clamp before converting: a cast of an out-of-range double is undefined.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (d >= kTwo63) {
    out = std::numeric_limits<std::int64_t>::max();
  } else if (d <= -kTwo63) {
    out = std::numeric_limits<std::int64_t>::min();
  } else {
    out = static_cast<std::int64_t>(d);
  }
  return true;
}

bool read_timer(const json::Value& v, Timer& out) {
  Timer t;
  RecordReader r(v, 3);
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
  sides_given = std::move(sides);
  return true;
}

// Older clients and custom lobbies leave out `isAllyAction`: such an action belongs to the
// player's team when its actor sits in `myTeam`, so a ban is not shown on the wrong side.
void side_by_actor_cell(ChampSelectSnapshot& s, const std::vector<bool>& sides_given) {
  std::size_t i = 0;
  for (auto& group : s.actions) {
    for (auto& action : group) {
      if (i < sides_given.size() && !sides_given[i]) {
        action.isAllyAction =
            std::any_of(s.myTeam.begin(), s.myTeam.end(),
                        [&](const AllyMember& m) { return m.cellId == action.actorCellId; });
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
  r.required(0, "localPlayerCellId", s.localPlayerCellId, read_int)
      .optional(1, "isCustomGame", s.isCustomGame, read_bool)
      .optional(2, "myTeam", s.myTeam, read_my_team)
      .optional(3, "theirTeam", s.theirTeam, read_their_team)
      .optional(4, "bans", s.bans, read_bans);
  std::vector<bool> sides_given;
  r.optional(5, "actions", s.actions,
             [&sides_given](const json::Value& f, std::vector<std::vector<Action>>& out) {
               return read_actions(f, out, sides_given);
             })
      .required(6, "timer", s.timer, read_timer);
  if (!r.ok()) return std::nullopt;
  side_by_actor_cell(s, sides_given);
  return s;
}

bool read_queue(const json::Value& v, Queue& out) {
  Queue q;
  RecordReader r(v, 1);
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
  r.optional(0, "gameData", s.gameData, read_game_data);
  if (!r.ok()) return std::nullopt;
  return s;
}

std::optional<RegionLocale> read_region_locale(const json::Value& v) {
  RegionLocale rl;
  RecordReader r(v, 1);
  r.required(0, "region", rl.region, read_string);
  if (!r.ok()) return std::nullopt;
  return rl;
}

GameflowEventValues gameflow_event_values(const GameflowSession& session) {
  GameflowEventValues values;
  const std::int64_t id = session.gameData.queue.id;
  if (id > 0) values.queueId = id;
  values.isCustomGame = session.gameData.isCustomGame;
  return values;
}

namespace {

void write_int_list(json::Writer& w, const std::vector<std::int64_t>& list) {
  w.begin_array();
  for (std::int64_t n : list) w.integer(n);
  w.end_array();
}

}  // namespace

void write_champ_select_snapshot(std::string& out, const ChampSelectSnapshot& snapshot) {
  json::Writer w(out);
  write_champ_select_snapshot(w, snapshot);
}

void write_champ_select_snapshot(json::Writer& w, const ChampSelectSnapshot& s) {
  w.begin_object();
  w.key("localPlayerCellId").integer(s.localPlayerCellId);
  w.key("isCustomGame").boolean(s.isCustomGame);
  w.key("myTeam").begin_array();
  for (const AllyMember& m : s.myTeam) {
    w.begin_object()
        .key("cellId")
        .integer(m.cellId)
        .key("assignedPosition")
        .string(m.assignedPosition)
        .key("championId")
        .integer(m.championId)
        .key("championPickIntent")
        .integer(m.championPickIntent)
        .end_object();
  }
  w.end_array();
  w.key("theirTeam").begin_array();
  for (const EnemyMember& m : s.theirTeam) {
    w.begin_object().key("cellId").integer(m.cellId).key("championId").integer(m.championId);
    w.end_object();
  }
  w.end_array();
  w.key("bans").begin_object();
  w.key("myTeamBans");
  write_int_list(w, s.bans.myTeamBans);
  w.key("theirTeamBans");
  write_int_list(w, s.bans.theirTeamBans);
  w.end_object();
  w.key("actions").begin_array();
  for (const auto& group : s.actions) {
    w.begin_array();
    for (const Action& a : group) {
      w.begin_object()
          .key("actorCellId")
          .integer(a.actorCellId)
          .key("championId")
          .integer(a.championId)
          .key("type")
          .string(a.type)
          .key("completed")
          .boolean(a.completed)
          .key("isInProgress")
          .boolean(a.isInProgress)
          .key("isAllyAction")
          .boolean(a.isAllyAction)
          .end_object();
    }
    w.end_array();
  }
  w.end_array();
  w.key("timer")
      .begin_object()
      .key("phase")
      .string(s.timer.phase)
      .key("adjustedTimeLeftInPhase")
      .integer(s.timer.adjustedTimeLeftInPhase)
      .key("isInfinite")
      .boolean(s.timer.isInfinite)
      .end_object();
  w.end_object();
}

}  // namespace lark::lcu
