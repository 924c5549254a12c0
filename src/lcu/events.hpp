// `LcuEvent`: the one record that tells the page about the League client ("lcu-event"), its exact
// JSON form, and the reading of the client's WAMP event frames into events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.hpp"
#include "lcu/records.hpp"

namespace lark::lcu {

inline constexpr std::string_view kLcuEventName = "lcu-event";

enum class LcuStatus { searching, connected, disconnected };
std::string_view lcu_status_text(LcuStatus status);

// The kinds in the order of the variant below.
enum class LcuEventKind { status, gameflowPhase, gameflowSession, champSelect, pickableChampions };
std::string_view lcu_event_kind_text(LcuEventKind kind);

struct StatusEvent {
  LcuStatus status = LcuStatus::searching;
  std::optional<std::string> region;  // written as null when absent
  bool operator==(const StatusEvent&) const = default;
};

struct GameflowPhaseEvent {
  std::string phase;
  bool operator==(const GameflowPhaseEvent&) const = default;
};

struct GameflowSessionEvent {
  std::optional<std::int64_t> queueId;
  bool isCustomGame = false;
  bool operator==(const GameflowSessionEvent&) const = default;
};

struct ChampSelectEvent {
  std::optional<ChampSelectSnapshot> snapshot;  // none when the session ended
  bool operator==(const ChampSelectEvent&) const = default;
};

struct PickableChampionsEvent {
  std::vector<std::int64_t> ids;  // in the client's order
  bool operator==(const PickableChampionsEvent&) const = default;
};

struct LcuEvent {
  std::variant<StatusEvent, GameflowPhaseEvent, GameflowSessionEvent, ChampSelectEvent,
               PickableChampionsEvent>
      value;

  LcuEventKind kind() const { return static_cast<LcuEventKind>(value.index()); }
  bool operator==(const LcuEvent&) const = default;

  static LcuEvent status(LcuStatus status, std::optional<std::string> region = std::nullopt);
  static LcuEvent gameflow_phase(std::string phase);
  static LcuEvent gameflow_session(std::optional<std::int64_t> queue_id, bool is_custom_game);
  static LcuEvent gameflow_session(const GameflowSession& session);
  static LcuEvent champ_select(std::optional<ChampSelectSnapshot> snapshot);
  static LcuEvent pickable_champions(std::vector<std::int64_t> ids);
};

// One compact JSON object: "kind" first, then the kind's fields in order.
void write_lcu_event(std::string& out, const LcuEvent& event);
std::string lcu_event_json(const LcuEvent& event);

// The client resources the program follows, in subscription and initial-read order.
struct FollowedResource {
  std::string_view path;
  LcuEventKind kind;
};
inline constexpr std::array<FollowedResource, 4> FOLLOWED_RESOURCES{{
    {"/lol-gameflow/v1/gameflow-phase", LcuEventKind::gameflowPhase},
    {"/lol-gameflow/v1/session", LcuEventKind::gameflowSession},
    {"/lol-champ-select/v1/session", LcuEventKind::champSelect},
    {"/lol-champ-select/v1/pickable-champion-ids", LcuEventKind::pickableChampions},
}};

// What a frame or a resource change turns into.
struct RouteResult {
  enum class Outcome { event, ignored, reader_failure };
  Outcome outcome = Outcome::ignored;
  std::optional<LcuEvent> event;  // set exactly when outcome is `event`

  static RouteResult ignored() { return {Outcome::ignored, std::nullopt}; }
  static RouteResult reader_failure() { return {Outcome::reader_failure, std::nullopt}; }
  static RouteResult of(LcuEvent e) { return {Outcome::event, std::move(e)}; }
};

// Routes a change of `uri` (compared byte for byte). `data` is null when the frame had none.
RouteResult route_lcu_event(std::string_view uri, bool deleted, const json::Value& data);

// Reads one text frame of the event WebSocket: [8, topic, {"uri", "eventType", "data"}], straight
// from its text into the route's record.
RouteResult parse_wamp_event(std::string_view frame);
// The same through a generic value of the whole frame and `route_lcu_event`: the reference that
// the direct reading is checked against.
RouteResult parse_wamp_event_from_tree(std::string_view frame);

// The champion ids of a pickable-champions answer or event: a JSON array of exact integers.
bool read_champion_ids(const json::Value& v, std::vector<std::int64_t>& out);

}  // namespace lark::lcu
