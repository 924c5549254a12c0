/*
 * Tests how client WAMP frames become events. A frame is routed to an event, ignored or counted as
 * a reader failure, and the streaming parser and the whole-tree parser must agree on every frame.
 * Events are serialized to JSON, including how text is escaped. Each followed resource routes to
 * its own event kind. Frames are built from a uri plus the rest of the record, so each case varies
 * one detail.
 */
#include <gtest/gtest.h>

#include <string>

#include "lcu/events.hpp"

namespace lark::lcu {
namespace {

// Sentinels that outcome returns in place of event JSON. No event serializes to either, since
// event JSON is always an object.
constexpr const char* kIgnored = "ignored";
constexpr const char* kFailure = "failure";

// The event's JSON, or "ignored" / "failure". The frame is read straight from its text; reading
// it through a generic value of the whole frame must give the same.
std::string outcome(std::string_view frame) {
  // Every case runs through both parsers, and any disagreement in outcome or event fails the test
  // on its own, before the outcome is even compared.
  const RouteResult r = parse_wamp_event(frame);
  const RouteResult tree = parse_wamp_event_from_tree(frame);
  EXPECT_EQ(r.outcome, tree.outcome) << frame;
  EXPECT_EQ(r.event, tree.event) << frame;
  switch (r.outcome) {
    case RouteResult::Outcome::event:
      return lcu_event_json(*r.event);
    case RouteResult::Outcome::ignored:
      return kIgnored;
    case RouteResult::Outcome::reader_failure:
      return kFailure;
  }
  // Reached only if the outcome holds a value outside the three enumerators.
  return "?";
}

// rest must begin with a comma when it is not empty. The helper closes the record object and then
// the frame array, so an empty rest gives a record with only the uri.
std::string frame(const std::string& uri, const std::string& rest) {
  return R"([8,"OnJsonApiEvent",{"uri":")" + uri + "\"" + rest + "}]";
}

const std::string kPhase = "/lol-gameflow/v1/gameflow-phase";
const std::string kSession = "/lol-gameflow/v1/session";
const std::string kChamp = "/lol-champ-select/v1/session";
const std::string kPickable = "/lol-champ-select/v1/pickable-champion-ids";

// Shows how a snapshot with only localPlayerCellId and an empty timer is filled in: empty lists,
// empty bans, an empty phase, zero time left and not infinite.
const std::string kMinimalSnapshot =
    R"({"localPlayerCellId":3,"isCustomGame":false,"myTeam":[],"theirTeam":[],)"
    R"("bans":{"myTeamBans":[],"theirTeamBans":[]},"actions":[],)"
    R"("timer":{"phase":"","adjustedTimeLeftInPhase":0,"isInfinite":false}})";

// An event needs an array whose first element is the integer 8 and whose third is an object with a
// string uri that matches exactly; otherwise the frame is ignored. Data of the wrong type for a
// matched uri is a failure, except that "Delete", compared case-sensitively, accepts any data. A
// repeated key counts with its last value. Trailing text, a BOM, invalid UTF-8 or an out-of-range
// number makes the frame ignored. Depth: outer array 1, record 2, data array 3, plus 125 more
// gives 128 and still parses (failure); 126 gives 129 and is ignored.
TEST(WampFrames, BecomeEventsOrAreIgnoredOrFail) {
  const struct {
    std::string frame, expect;
  } cases[] = {
      // Gameflow phase: the string in data, deleted or not; "None" without data; data of another
      // type does not read (it no longer flips the page to "None").
      {frame(kPhase, R"(,"eventType":"Update","data":"ChampSelect")"),
       R"({"kind":"gameflowPhase","phase":"ChampSelect"})"},
      {frame(kPhase, R"(,"eventType":"Delete","data":"Lobby")"),
       R"({"kind":"gameflowPhase","phase":"Lobby"})"},
      {frame(kPhase, R"(,"data":null)"), R"({"kind":"gameflowPhase","phase":"None"})"},
      {frame(kPhase, ""), R"({"kind":"gameflowPhase","phase":"None"})"},
      {frame(kPhase, R"(,"eventType":"Delete","data":7)"),
       R"({"kind":"gameflowPhase","phase":"None"})"},
      {frame(kPhase, R"(,"data":7)"), kFailure},
      {frame(kPhase, R"(,"eventType":"Update","data":{"phase":"Lobby"})"), kFailure},
      {frame(kPhase, R"(,"data":["Lobby"])"), kFailure},
      {frame(kPhase, R"(,"data":false)"), kFailure},
      // Gameflow session.
      {frame(kSession, R"(,"eventType":"Update","data":{"gameData":{"queue":{"id":420}}})"),
       R"({"kind":"gameflowSession","queueId":420,"isCustomGame":false})"},
      {frame(kSession, R"(,"data":{"gameData":{"queue":{"id":0},"isCustomGame":true}})"),
       R"({"kind":"gameflowSession","queueId":null,"isCustomGame":true})"},
      {frame(kSession, R"(,"data":{"gameData":{}})"),
       R"({"kind":"gameflowSession","queueId":null,"isCustomGame":false})"},
      {frame(kSession, R"(,"eventType":"Delete","data":{"gameData":null})"),
       R"({"kind":"gameflowSession","queueId":null,"isCustomGame":false})"},
      {frame(kSession, R"(,"data":{"gameData":null})"), kFailure},
      // Champ select.
      {frame(kChamp, R"(,"eventType":"Delete","data":{"localPlayerCellId":3,"timer":{}})"),
       R"({"kind":"champSelect","snapshot":null})"},
      {frame(kChamp, R"(,"eventType":"delete","data":{"localPlayerCellId":3,"timer":{}})"),
       R"({"kind":"champSelect","snapshot":)" + kMinimalSnapshot + "}"},
      {frame(kChamp, R"(,"eventType":"Delete","data":"garbage")"),
       R"({"kind":"champSelect","snapshot":null})"},
      {frame(kChamp, R"(,"eventType":5,"data":null)"), R"({"kind":"champSelect","snapshot":null})"},
      {frame(kChamp, R"(,"data":{"localPlayerCellId":3})"), kFailure},
      // Pickable champions.
      {frame(kPickable, R"(,"data":[])"), R"({"kind":"pickableChampions","ids":[]})"},
      {frame(kPickable, R"(,"data":[266,103,-1])"),
       R"({"kind":"pickableChampions","ids":[266,103,-1]})"},
      {frame(kPickable, R"(,"eventType":"Delete","data":[1])"),
       R"({"kind":"pickableChampions","ids":[]})"},
      {frame(kPickable, R"(,"data":[1,2.0])"), kFailure},
      {frame(kPickable, R"(,"data":{"ids":[1]})"), kFailure},
      {frame(kPickable, R"(,"data":[1,9223372036854775808])"), kFailure},
      // Not an event of a followed resource.
      {frame(kPhase + "/", R"(,"data":"Lobby")"), kIgnored},
      {frame("/LOL-gameflow/v1/gameflow-phase", R"(,"data":"Lobby")"), kIgnored},
      {frame("/lol-summoner/v1/current-summoner", R"(,"data":{})"), kIgnored},
      {R"([8.0,"t",{"uri":"/lol-gameflow/v1/gameflow-phase","data":"Lobby"}])", kIgnored},
      {R"([8,"t"])", kIgnored},
      {R"([5,"t",{"uri":"/lol-gameflow/v1/gameflow-phase","data":"Lobby"}])", kIgnored},
      {R"([9223372036854775808,"t",{}])", kIgnored},
      {R"([8,"t",[]])", kIgnored},
      {R"([8,"t",{"uri":5,"data":"Lobby"}])", kIgnored},
      {R"([8,"t",{"data":"Lobby"}])", kIgnored},
      {R"([])", kIgnored},
      {R"({"uri":"/lol-gameflow/v1/gameflow-phase"})", kIgnored},
      {R"([8,"t",{"uri":"/lol-gameflow/v1/gameflow-phase","data":"Lobby"}] x)", kIgnored},
      {"", kIgnored},
      // The topic is not examined; further elements do not matter.
      {R"([8,null,{"uri":"/lol-gameflow/v1/gameflow-phase","data":"Lobby"},{}])",
       R"({"kind":"gameflowPhase","phase":"Lobby"})"},
      // The client writes "data" before "uri"; a topic that names another resource than the uri
      // changes nothing.
      {R"([8,"OnJsonApiEvent_lol-champ-select_v1_session",{"data":{"localPlayerCellId":3,)"
       R"("timer":{}},"eventType":"Update","uri":"/lol-champ-select/v1/session"}])",
       R"({"kind":"champSelect","snapshot":)" + kMinimalSnapshot + "}"},
      {R"([8,"OnJsonApiEvent_lol-champ-select_v1_session",{"data":[266,103],)"
       R"("uri":"/lol-champ-select/v1/pickable-champion-ids"}])",
       R"({"kind":"pickableChampions","ids":[266,103]})"},
      {R"([8,"OnJsonApiEvent_lol-gameflow_v1_session",{"data":"Lobby",)"
       R"("uri":"/lol-gameflow/v1/gameflow-phase"}])",
       R"({"kind":"gameflowPhase","phase":"Lobby"})"},
      {R"([8,"OnJsonApiEvent_lol-champ-select_v1_session",{"data":{"localPlayerCellId":3,)"
       R"("timer":{}},"uri":"/lol-gameflow/v1/session"}])",
       R"({"kind":"gameflowSession","queueId":null,"isCustomGame":false})"},
      {R"([8,"OnJsonApiEvent_lol-champ-select_v1_session",{"data":{"localPlayerCellId":3},)"
       R"("eventType":"Delete","uri":"/lol-champ-select/v1/session"}])",
       R"({"kind":"champSelect","snapshot":null})"},
      // A repeated key counts with its last value, at every level.
      {R"([8,"t",{"uri":"/x","data":"Lobby","uri":"/lol-gameflow/v1/gameflow-phase"}])",
       R"({"kind":"gameflowPhase","phase":"Lobby"})"},
      {R"([8,"t",{"uri":"/lol-gameflow/v1/gameflow-phase","data":"Lobby","uri":7}])", kIgnored},
      {R"([8,"t",{"uri":"/lol-gameflow/v1/gameflow-phase","data":7,"data":"Lobby"}])",
       R"({"kind":"gameflowPhase","phase":"Lobby"})"},
      {R"([8,"t",{"uri":"/lol-gameflow/v1/gameflow-phase","data":"Lobby","data":null}])",
       R"({"kind":"gameflowPhase","phase":"None"})"},
      {frame(kChamp, R"(,"eventType":"Delete","eventType":"Update","data":{"localPlayerCellId":3,)"
                     R"("timer":null,"timer":{}})"),
       R"({"kind":"champSelect","snapshot":)" + kMinimalSnapshot + "}"},
      {frame(kChamp, R"(,"data":{"localPlayerCellId":3,"timer":{},"myTeam":[[]],"myTeam":[]})"),
       R"({"kind":"champSelect","snapshot":)" + kMinimalSnapshot + "}"},
      {frame(kChamp, R"(,"data":{"localPlayerCellId":3,"timer":{},"myTeam":[],"myTeam":[[]]})"),
       kFailure},
      // Keys and the uri are compared after their escapes are decoded.
      {R"([8,"t",{"\u0075ri":"\/lol-gameflow\/v1\/gameflow-phase","d\u0061ta":"Lobby"}])",
       R"({"kind":"gameflowPhase","phase":"Lobby"})"},
      {R"([8,"t",{"uri":"/lol-champ-select/v1/session","eventType":"\u0044elete","data":1}])",
       R"({"kind":"champSelect","snapshot":null})"},
      // A record that fails is a reader failure only when the whole frame is JSON.
      {frame(kChamp, R"(,"data":{"localPlayerCellId":3})") + " x", kIgnored},
      {R"([8,"t",{"uri":"/lol-champ-select/v1/session","data":{"localPlayerCellId":3}},[}])",
       kIgnored},
      {R"([8,"t",{"data":{"localPlayerCellId":3,"timer":{},"x":1e999},)"
       R"("uri":"/lol-champ-select/v1/session"}])",
       kIgnored},
      {"\xEF\xBB\xBF" + frame(kPhase, R"(,"data":"Lobby")"), kIgnored},
      {frame(kPhase, std::string(R"(,"data":"Lo)") + "\xFF\""), kIgnored},
      {frame(kPhase, R"(,"data":[)" + std::string(125, '[') + std::string(125, ']') + "]"),
       kFailure},
      {frame(kPhase, R"(,"data":[)" + std::string(126, '[') + std::string(126, ']') + "]"),
       kIgnored},
  };
  // The frame is printed on failure, since most cases differ only inside their data.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.frame), c.expect) << c.frame;
}

// The region is always written, as null when absent, so the status object has the same keys in
// every state.
TEST(LcuEventJson, StatusAndTextEscaping) {
  EXPECT_EQ(lcu_event_json(LcuEvent::status(LcuStatus::searching)),
            R"({"kind":"status","status":"searching","region":null})");
  EXPECT_EQ(lcu_event_json(LcuEvent::status(LcuStatus::connected, "LA1")),
            R"({"kind":"status","status":"connected","region":"LA1"})");
  EXPECT_EQ(lcu_event_json(LcuEvent::status(LcuStatus::disconnected)),
            R"({"kind":"status","status":"disconnected","region":null})");
  EXPECT_EQ(lcu_event_json(LcuEvent::gameflow_phase(std::string("a\x7f\t\x1b\"\xC3\xB1"))),
            "{\"kind\":\"gameflowPhase\",\"phase\":\"a\x7f\\t\\u001b\\\"\xC3\xB1\"}");
  // A queue id at the int64 minimum is written in full, with no loss of digits.
  EXPECT_EQ(lcu_event_json(LcuEvent::gameflow_session(INT64_MIN, true)),
            R"({"kind":"gameflowSession","queueId":-9223372036854775808,"isCustomGame":true})");
}

// Each entry in FOLLOWED_RESOURCES must route to its own declared kind, so a resource added to the
// table without a matching route fails here.
TEST(FollowedResources, RouteToTheirKinds) {
  for (const auto& r : FOLLOWED_RESOURCES) {
    // An update with a default-constructed value must still produce an event for every resource,
    // including resources whose data would otherwise be required.
    const RouteResult result = route_lcu_event(r.path, true, json::Value());
    ASSERT_TRUE(result.event) << r.path;
    EXPECT_EQ(result.event->kind(), r.kind) << r.path;
  }
}

}  // namespace
}  // namespace lark::lcu
