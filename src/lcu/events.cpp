#include "lcu/events.hpp"

#include <utility>

namespace lark::lcu {

std::string_view lcu_status_text(LcuStatus status) {
  switch (status) {
    case LcuStatus::searching:
      return "searching";
    case LcuStatus::connected:
      return "connected";
    case LcuStatus::disconnected:
      return "disconnected";
  }
  return "searching";
}

std::string_view lcu_event_kind_text(LcuEventKind kind) {
  switch (kind) {
    case LcuEventKind::status:
      return "status";
    case LcuEventKind::gameflowPhase:
      return "gameflowPhase";
    case LcuEventKind::gameflowSession:
      return "gameflowSession";
    case LcuEventKind::champSelect:
      return "champSelect";
    case LcuEventKind::pickableChampions:
      return "pickableChampions";
  }
  return "status";
}

LcuEvent LcuEvent::status(LcuStatus status, std::optional<std::string> region) {
  return {StatusEvent{status, std::move(region)}};
}

LcuEvent LcuEvent::gameflow_phase(std::string phase) {
  return {GameflowPhaseEvent{std::move(phase)}};
}

LcuEvent LcuEvent::gameflow_session(std::optional<std::int64_t> queue_id, bool is_custom_game) {
  return {GameflowSessionEvent{queue_id, is_custom_game}};
}

LcuEvent LcuEvent::gameflow_session(const GameflowSession& session) {
  const GameflowEventValues values = gameflow_event_values(session);
  return gameflow_session(values.queueId, values.isCustomGame);
}

LcuEvent LcuEvent::champ_select(std::optional<ChampSelectSnapshot> snapshot) {
  return {ChampSelectEvent{std::move(snapshot)}};
}

LcuEvent LcuEvent::pickable_champions(std::vector<std::int64_t> ids) {
  return {PickableChampionsEvent{std::move(ids)}};
}

namespace {

struct EventWriter {
  json::Writer& w;

  void operator()(const StatusEvent& e) {
    w.key("status").string(lcu_status_text(e.status)).key("region");
    e.region ? w.string(*e.region) : w.null();
  }
  void operator()(const GameflowPhaseEvent& e) { w.key("phase").string(e.phase); }
  void operator()(const GameflowSessionEvent& e) {
    w.key("queueId");
    e.queueId ? w.integer(*e.queueId) : w.null();
    w.key("isCustomGame").boolean(e.isCustomGame);
  }
  void operator()(const ChampSelectEvent& e) {
    w.key("snapshot");
    if (e.snapshot) {
      write_champ_select_snapshot(w, *e.snapshot);
    } else {
      w.null();
    }
  }
  void operator()(const PickableChampionsEvent& e) {
    w.key("ids").begin_array();
    for (std::int64_t id : e.ids) w.integer(id);
    w.end_array();
  }
};

}  // namespace

void write_lcu_event(std::string& out, const LcuEvent& event) {
  json::Writer w(out);
  w.begin_object().key("kind").string(lcu_event_kind_text(event.kind()));
  std::visit(EventWriter{w}, event.value);
  w.end_object();
}

std::string lcu_event_json(const LcuEvent& event) {
  std::string out;
  write_lcu_event(out, event);
  return out;
}

bool read_champion_ids(const json::Value& v, std::vector<std::int64_t>& out) {
  return json::read_int_list(v, out);
}

RouteResult route_lcu_event(std::string_view uri, bool deleted, const json::Value& data) {
  const bool no_data = deleted || data.is_null();
  if (uri == FOLLOWED_RESOURCES[0].path) {
    // A phase is whatever string the data holds, deleted or not; without data there is none. Data
    // of another type does not read, as on the first read of the phase.
    if (data.is_string()) return RouteResult::of(LcuEvent::gameflow_phase(data.get<std::string>()));
    if (no_data) return RouteResult::of(LcuEvent::gameflow_phase("None"));
    return RouteResult::reader_failure();
  }
  if (uri == FOLLOWED_RESOURCES[1].path) {
    if (no_data) return RouteResult::of(LcuEvent::gameflow_session(std::nullopt, false));
    auto session = read_gameflow_session(data);
    if (!session) return RouteResult::reader_failure();
    return RouteResult::of(LcuEvent::gameflow_session(*session));
  }
  if (uri == FOLLOWED_RESOURCES[2].path) {
    if (no_data) return RouteResult::of(LcuEvent::champ_select(std::nullopt));
    auto snapshot = read_champ_select_snapshot(data);
    if (!snapshot) return RouteResult::reader_failure();
    return RouteResult::of(LcuEvent::champ_select(std::move(*snapshot)));
  }
  if (uri == FOLLOWED_RESOURCES[3].path) {
    if (no_data) return RouteResult::of(LcuEvent::pickable_champions({}));
    std::vector<std::int64_t> ids;
    if (!read_champion_ids(data, ids)) return RouteResult::reader_failure();
    return RouteResult::of(LcuEvent::pickable_champions(std::move(ids)));
  }
  return RouteResult::ignored();
}

RouteResult parse_wamp_event(std::string_view frame) {
  const auto parsed = json::parse(frame);
  if (!parsed || !parsed->is_array() || parsed->empty()) return RouteResult::ignored();
  const auto& items = parsed->get_ref<const json::Value::array_t&>();
  std::int64_t type = 0;
  if (!json::read_int(items[0], type)) return RouteResult::ignored();
  if (items.size() < 3 || type != 8) return RouteResult::ignored();
  const json::Value& payload = items[2];
  const json::Value* uri = json::member(payload, "uri");
  if (uri == nullptr || !uri->is_string()) return RouteResult::ignored();
  const json::Value* event_type = json::member(payload, "eventType");
  const bool deleted = event_type != nullptr && event_type->is_string() &&
                       event_type->get_ref<const std::string&>() == "Delete";
  static const json::Value kNull;
  const json::Value* data = json::member(payload, "data");
  return route_lcu_event(uri->get_ref<const std::string&>(), deleted,
                         data != nullptr ? *data : kNull);
}

}  // namespace lark::lcu
