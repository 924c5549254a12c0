/*
 * Checks the readers and writers of client records against tables of exact input and output texts.
 * A champ-select snapshot is read twice, from a parsed json value and with a PullReader over the
 * raw text, and the two results must agree before the snapshot is written back and compared byte
 * for byte, with its predicted size checked against the written length. The cases cover defaults,
 * required fields, null, exact integer tokens, repeated and unknown keys, the positional array
 * forms and escaping. Further tables cover how an action without isAllyAction gets its side, timer
 * rounding and clamping, gameflow sessions with their event values, and region-locale reads.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/json.hpp"
#include "json/pull.hpp"
#include "lcu/events.hpp"
#include "lcu/records.hpp"

namespace lark::lcu {
namespace {

// Reads a snapshot from `text` both ways, from the generic value and straight from the text, and
// writes it back; "" when the readers refuse it. The two readers must agree.
std::optional<ChampSelectSnapshot> read_snapshot_both_ways(const std::string& text) {
  const auto v = json::parse(text);
  // Unparseable test input throws, so a typo in a case is never mistaken for a snapshot the
  // readers refuse.
  if (!v) throw std::runtime_error("bad test JSON: " + text);
  auto s = read_champ_select_snapshot(*v);
  json::PullReader r(text);
  ChampSelectSnapshot pulled;
  // The snapshot is pulled only if begin_text succeeds; end_text is then expected to succeed
  // whether or not the snapshot was accepted.
  const bool pulled_ok = r.begin_text() && read_champ_select_snapshot(r, pulled);
  EXPECT_TRUE(r.end_text()) << text;
  // Both readers must accept or refuse the same texts; their results are compared only when both
  // accept.
  EXPECT_EQ(pulled_ok, s.has_value()) << text;
  if (s && pulled_ok) {
    EXPECT_EQ(pulled, *s) << text;
  }
  return s;
}

// Returns "" for a refused text, else the written form, after checking that
// champ_select_snapshot_json_size predicts exactly the number of bytes written.
std::string snapshot_round_trip(const std::string& text) {
  const auto s = read_snapshot_both_ways(text);
  if (!s) return "";
  std::string out;
  write_champ_select_snapshot(out, *s);
  EXPECT_EQ(champ_select_snapshot_json_size(*s), out.size()) << out;
  return out;
}

// The written form of a snapshot with only localPlayerCellId 3 and the given parts changed.
std::string written(
    const std::string& my_team = "[]", const std::string& their_team = "[]",
    const std::string& bans = R"({"myTeamBans":[],"theirTeamBans":[]})",
    const std::string& actions = "[]",
    const std::string& timer = R"({"phase":"","adjustedTimeLeftInPhase":0,"isInfinite":false})",
    const std::string& custom = "false") {
  // Builds the expected output in the writer's key order: localPlayerCellId, isCustomGame, myTeam,
  // theirTeam, bans, actions, timer. The defaults are the empty values every missing field is
  // written with.
  return R"({"localPlayerCellId":3,"isCustomGame":)" + custom + R"(,"myTeam":)" + my_team +
         R"(,"theirTeam":)" + their_team + R"(,"bans":)" + bans + R"(,"actions":)" + actions +
         R"(,"timer":)" + timer + "}";
}

// A written timer with an empty phase, isInfinite false and the given milliseconds.
std::string timer_ms(const std::string& ms) {
  return R"({"phase":"","adjustedTimeLeftInPhase":)" + ms + R"(,"isInfinite":false})";
}

// The smallest input the readers accept, cell id 3 and an empty timer object, with `members`
// spliced in before the closing brace, so each must start with a comma.
std::string with(const std::string& members) {
  return R"({"localPlayerCellId":3,"timer":{})" + members + "}";
}

TEST(ClientRecords, SnapshotReadsAndWritesExactly) {
  const std::string kAlly3 =
      R"([{"cellId":3,"assignedPosition":"","championId":0,"championPickIntent":0}])";
  // For the rows at the 64-bit limits, written().substr(23) drops the 23 characters of
  // {"localPlayerCellId":3, so the expected text can begin with its own cell id. Key order in the
  // input does not matter, and unknown keys are skipped whatever they hold. A repeated key counts
  // by its last value only: "x" then 3 is accepted, 3 then "x" is refused. The array forms are
  // positional: an ally [cellId, assignedPosition, championId, championPickIntent], an enemy
  // [cellId, championId], bans [[myTeamBans], …], an action [actorCellId, championId, type,
  // completed, isInProgress, isAllyAction], a timer [phase, ms, isInfinite] and the snapshot
  // itself in exactly seven elements. Missing trailing elements take defaults; extra or null ones
  // fail.
  const struct {
    std::string in, out;  // out "" means the snapshot fails
  } cases[] = {
      // Defaults and the written key order.
      {with(""), written()},
      {R"({"timer":{},"localPlayerCellId":3,"unknown":{"x":[null]}})", written()},
      {with(R"(,"isCustomGame":true)"),
       written("[]", "[]", R"({"myTeamBans":[],"theirTeamBans":[]})", "[]", timer_ms("0"), "true")},
      // Required fields and null.
      {R"({"localPlayerCellId":3})", ""},
      {R"({"timer":{}})", ""},
      {R"({"localPlayerCellId":3,"timer":null})", ""},
      {with(R"(,"isCustomGame":null)"), ""},
      {with(R"(,"myTeam":null)"), ""},
      {"null", ""},
      {R"("snapshot")", ""},
      // Integer fields: exact tokens only.
      {R"({"localPlayerCellId":9223372036854775807,"timer":{}})",
       R"({"localPlayerCellId":9223372036854775807,)" + written().substr(23)},
      {R"({"localPlayerCellId":-9223372036854775808,"timer":{}})",
       R"({"localPlayerCellId":-9223372036854775808,)" + written().substr(23)},
      {R"({"localPlayerCellId":9223372036854775808,"timer":{}})", ""},
      {R"({"localPlayerCellId":3.0,"timer":{}})", ""},
      {with(R"(,"theirTeam":[{"cellId":5,"championId":5.0}])"), ""},
      {with(R"(,"theirTeam":[{"cellId":5,"championId":5e0}])"), ""},
      {with(R"(,"theirTeam":[{"cellId":5,"championId":-0}])"), ""},
      {with(R"(,"theirTeam":[{"cellId":5,"championId":"5"}])"), ""},
      // Members, repeated keys, ignored keys, array forms.
      {with(R"(,"myTeam":[{"cellId":"x","cellId":3,"junk":null,"more":{},"list":[]}])"),
       written(kAlly3)},
      {with(R"(,"myTeam":[{"cellId":3,"cellId":"x"}])"), ""},
      {with(R"(,"myTeam":[[3]])"), written(kAlly3)},
      {with(R"(,"myTeam":[[3,"top",86,0]])"),
       written(
           R"([{"cellId":3,"assignedPosition":"top","championId":86,"championPickIntent":0}])")},
      {with(R"(,"myTeam":[[3,"top",86,0,1]])"), ""},
      {with(R"(,"myTeam":[[]])"), ""},
      {with(R"(,"myTeam":[[3,null]])"), ""},
      {with(R"(,"theirTeam":[[7],{"cellId":8,"championId":1}])"),
       written("[]", R"([{"cellId":7,"championId":0},{"cellId":8,"championId":1}])")},
      {with(R"(,"bans":[[1,2]])"),
       written("[]", "[]", R"({"myTeamBans":[1,2],"theirTeamBans":[]})")},
      {with(R"(,"bans":{"theirTeamBans":[1.5]})"), ""},
      // Actions: a list of lists; a flat list fails.
      {with(R"(,"actions":[[],[{"actorCellId":1,"type":"ban"},[2,55,"pick",true,true,true]]])"),
       written("[]", "[]", R"({"myTeamBans":[],"theirTeamBans":[]})",
               R"([[],[{"actorCellId":1,"championId":0,"type":"ban","completed":false,)"
               R"("isInProgress":false,"isAllyAction":false},{"actorCellId":2,"championId":55,)"
               R"("type":"pick","completed":true,"isInProgress":true,"isAllyAction":true}]])")},
      {with(R"(,"actions":[{"actorCellId":1,"type":"ban"}])"), ""},
      {with(R"(,"actions":[[{"actorCellId":1}]])"), ""},
      {with(R"(,"actions":[[[1,0]]])"), ""},
      // Timer rule: any number, rounded half away from zero, clamped.
      {R"({"localPlayerCellId":3,"timer":{"adjustedTimeLeftInPhase":29999.6}})",
       written("[]", "[]", R"({"myTeamBans":[],"theirTeamBans":[]})", "[]", timer_ms("30000"))},
      {R"({"localPlayerCellId":3,"timer":{"adjustedTimeLeftInPhase":-0.4}})", written()},
      {R"({"localPlayerCellId":3,"timer":[null]})", ""},
      {R"({"localPlayerCellId":3,"timer":{"adjustedTimeLeftInPhase":"30000"}})", ""},
      {R"({"localPlayerCellId":3,"timer":["PLANNING",2.5,true]})",
       written("[]", "[]", R"({"myTeamBans":[],"theirTeamBans":[]})", "[]",
               R"({"phase":"PLANNING","adjustedTimeLeftInPhase":3,"isInfinite":true})")},
      {R"({"localPlayerCellId":3,"timer":["",0,false,1]})", ""},
      // The snapshot's own array form: exactly seven elements.
      {R"([3,false,[],[],{},[],[]])", written()},
      {R"([3,false,[],[],{},[]])", ""},
      {R"([3,false,[],[],{},[],[],0])", ""},
      // Texts keep every character and get the client's escaping.
      {with(R"(,"myTeam":[{"cellId":3,"assignedPosition":"a\"\\\u0001\u007f\u00e9"}])"),
       written(R"([{"cellId":3,"assignedPosition":"a\"\\\u0001)"
               "\x7f\xC3\xA9"
               R"(","championId":0,"championPickIntent":0}])")},
  };
  // Each input is read both ways and written back; a refused text must give "", an accepted one
  // its exact written form.
  for (const auto& c : cases) EXPECT_EQ(snapshot_round_trip(c.in), c.out) << c.in;
}

// Older clients and custom lobbies leave `isAllyAction` out: the side then follows whether the
// actor sits in myTeam; a flag that is given is kept as it came.
TEST(ClientRecords, AnActionWithoutItsSideTakesItFromTheActorsCell) {
  // The snapshot around each action puts cells 1 and 2 in myTeam and cell 7 in theirTeam. So actor
  // 2 without a flag is an ally and actor 7 is not, while an explicit flag, even one that
  // contradicts the cell, is kept. In array form a four-element action has no flag and takes its
  // side from the cell, and a sixth element false is kept.
  const struct {
    std::string action;
    bool ally;
  } cases[] = {
      {R"({"actorCellId":2,"championId":55,"type":"ban","completed":true})", true},
      {R"({"actorCellId":7,"championId":55,"type":"ban","completed":true})", false},
      {R"({"actorCellId":2,"type":"ban","isAllyAction":false})", false},
      {R"({"actorCellId":7,"type":"ban","isAllyAction":true})", true},
      {R"([2,55,"ban",true])", true},
      {R"([7,55,"pick"])", false},
      {R"([2,55,"ban",true,false,false])", false},
  };
  for (const auto& c : cases) {
    // The actions go in as [[], [action]], so the action under test is actions[1][0] and the empty
    // first turn must be kept, giving a size of 2.
    const auto v = json::parse(R"({"localPlayerCellId":1,"timer":{},"myTeam":[{"cellId":1},)"
                               R"({"cellId":2}],"theirTeam":[{"cellId":7}],"actions":[[],[)" +
                               c.action + "]]}");
    ASSERT_TRUE(v) << c.action;
    // The text given to both readers is written back from the parsed value.
    const auto snapshot = read_snapshot_both_ways(json::to_text(*v));
    ASSERT_TRUE(snapshot) << c.action;
    ASSERT_EQ(snapshot->actions.size(), 2u);
    ASSERT_EQ(snapshot->actions[1].size(), 1u);
    EXPECT_EQ(snapshot->actions[1][0].isAllyAction, c.ally) << c.action;
  }
}

// 2.5 rounds to 3 and -2.5 to -3, away from zero. 9223372036854775807 becomes 2^63 as a double and
// clamps to INT64_MAX. 9007199254740993 is 2^53 + 1, which has no double, so it reads as the
// nearest one, 2^53. 1e-400 underflows to 0.
TEST(ClientRecords, TimerRoundsAndClamps) {
  const struct {
    const char* number;
    std::int64_t ms;
  } cases[] = {
      {"2.5", 3},
      {"-2.5", -3},
      {"0.49", 0},
      {"-0", 0},
      {"1e19", INT64_MAX},
      {"-1e19", INT64_MIN},
      {"9223372036854775807", INT64_MAX},  // becomes 2^63 as a double, then clamps
      {"9223372036854775808", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9007199254740993", 9007199254740992},  // nearest double
      {"1e-400", 0},
  };
  for (const auto& c : cases) {
    // Starts at 1, not 0, so a zero result proves that read_time_left wrote it.
    std::int64_t ms = 1;
    ASSERT_TRUE(read_time_left(*json::parse(c.number), ms)) << c.number;
    EXPECT_EQ(ms, c.ms) << c.number;
    // The same number must give the same milliseconds inside a snapshot timer, read both ways.
    const auto s = read_snapshot_both_ways(
        std::string(R"({"localPlayerCellId":1,"timer":{"adjustedTimeLeftInPhase":)") + c.number +
        "}}");
    ASSERT_TRUE(s) << c.number;
    EXPECT_EQ(s->timer.adjustedTimeLeftInPhase, c.ms) << c.number;
  }
}

// Missing objects and ids are accepted and give no queue; null at any level, a non-integer id such
// as 420.0 and a bare null are refused. The array form nests as [gameData] with gameData [queue,
// isCustomGame] and queue [id], so [[[450],false]] gives 450, while [{}, 1] has a second element
// and is refused. A queue id of 0 or below reaches the event values as no queue.
TEST(ClientRecords, GameflowSessionAndItsEventValues) {
  const struct {
    const char* in;
    bool ok;
    std::optional<std::int64_t> queueId;
    bool custom;
  } cases[] = {
      {"{}", true, std::nullopt, false},
      {"[]", true, std::nullopt, false},
      {R"({"gameData":{}})", true, std::nullopt, false},
      {R"({"gameData":{"queue":{}}})", true, std::nullopt, false},
      {R"({"gameData":{"queue":{"id":420},"isCustomGame":true}})", true, 420, true},
      {R"({"gameData":{"queue":{"id":0}}})", true, std::nullopt, false},
      {R"({"gameData":{"queue":{"id":-5}}})", true, std::nullopt, false},
      {R"([[[450],false]])", true, 450, false},
      {R"({"gameData":null})", false, std::nullopt, false},
      {R"({"gameData":{"queue":null}})", false, std::nullopt, false},
      {R"({"gameData":{"queue":{"id":null}}})", false, std::nullopt, false},
      {R"({"gameData":{"queue":{"id":420.0}}})", false, std::nullopt, false},
      {R"([{}, 1])", false, std::nullopt, false},
      {"null", false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto s = read_gameflow_session(*json::parse(c.in));
    ASSERT_EQ(s.has_value(), c.ok) << c.in;
    json::PullReader r(c.in);
    GameflowSession pulled;
    EXPECT_EQ(read_gameflow_session(r, pulled), c.ok) << c.in;
    // end_text is expected to succeed after each read, accepted or refused.
    EXPECT_TRUE(r.end_text()) << c.in;
    if (!s) continue;
    EXPECT_EQ(pulled, *s) << c.in;
    const auto values = gameflow_event_values(*s);
    EXPECT_EQ(values.queueId, c.queueId) << c.in;
    EXPECT_EQ(values.isCustomGame, c.custom) << c.in;
  }
  // A missing id is stored as -1, which gameflow_event_values turns into no queueId, as the "{}"
  // row shows.
  const auto missing = read_gameflow_session(*json::parse("{}"));
  EXPECT_EQ(missing->gameData.queue.id, -1);
}

// Region is required but may be empty; locale is optional. The array form holds exactly the
// region, so ["LA1","x"] is refused.
TEST(ClientRecords, RegionLocale) {
  const struct {
    const char* in;
    std::optional<std::string> region;
  } cases[] = {
      {R"({"region":"EUW","locale":"en_GB"})", "EUW"},
      {R"({"region":""})", ""},
      {R"(["LA1"])", "LA1"},
      {R"({"locale":"en_GB"})", std::nullopt},
      {R"({"region":null})", std::nullopt},
      {"[]", std::nullopt},
      {R"(["LA1","x"])", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto r = read_region_locale(*json::parse(c.in));
    ASSERT_EQ(r.has_value(), c.region.has_value()) << c.in;
    if (r) {
      EXPECT_EQ(r->region, *c.region) << c.in;
    }
  }
}

}  // namespace
}  // namespace lark::lcu
