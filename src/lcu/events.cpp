#include "lcu/events.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "json/pull.hpp"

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

// Events are written straight into the text: "kind" first, then the kind's fields in order.
struct EventWriter {
  std::string& out;

  void operator()(const StatusEvent& e) {
    out.append(R"(,"status":")");
    out.append(lcu_status_text(e.status));
    out.append(R"(","region":)");
    if (e.region) {
      json::write_string(out, *e.region);
    } else {
      out.append("null");
    }
  }
  void operator()(const GameflowPhaseEvent& e) {
    out.append(R"(,"phase":)");
    json::write_string(out, e.phase);
  }
  void operator()(const GameflowSessionEvent& e) {
    out.append(R"(,"queueId":)");
    if (e.queueId) {
      json::write_int(out, *e.queueId);
    } else {
      out.append("null");
    }
    out.append(R"(,"isCustomGame":)");
    json::write_bool(out, e.isCustomGame);
  }
  void operator()(const ChampSelectEvent& e) {
    out.append(R"(,"snapshot":)");
    if (e.snapshot) {
      write_champ_select_snapshot(out, *e.snapshot);
    } else {
      out.append("null");
    }
  }
  void operator()(const PickableChampionsEvent& e) {
    out.append(R"(,"ids":[)");
    for (std::size_t i = 0; i < e.ids.size(); ++i) {
      if (i > 0) out.push_back(',');
      json::write_int(out, e.ids[i]);
    }
    out.push_back(']');
  }
};

// Room for the written event, so that its text is allocated once: the snapshot's exact size, or
// enough for any other kind but a long list or text.
std::size_t event_json_capacity(const LcuEvent& event) {
  constexpr std::size_t kSmall = 96;
  if (const auto* cs = std::get_if<ChampSelectEvent>(&event.value); cs && cs->snapshot) {
    return kSmall + champ_select_snapshot_json_size(*cs->snapshot);
  }
  if (const auto* p = std::get_if<PickableChampionsEvent>(&event.value)) {
    return kSmall + p->ids.size() * 21;
  }
  if (const auto* p = std::get_if<GameflowPhaseEvent>(&event.value)) {
    return kSmall + p->phase.size() * 6;
  }
  if (const auto* s = std::get_if<StatusEvent>(&event.value); s && s->region) {
    return kSmall + s->region->size() * 6;
  }
  return kSmall;
}

}  // namespace

void write_lcu_event(std::string& out, const LcuEvent& event) {
  out.append(R"({"kind":")");
  out.append(lcu_event_kind_text(event.kind()));
  out.push_back('"');
  std::visit(EventWriter{out}, event.value);
  out.push_back('}');
}

std::string lcu_event_json(const LcuEvent& event) {
  std::string out;
  out.reserve(event_json_capacity(event));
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

namespace {

constexpr std::size_t kNoRoute = FOLLOWED_RESOURCES.size();

// The followed resource of a uri, by its index in FOLLOWED_RESOURCES.
std::size_t route_of(const json::ShortText& uri) {
  for (std::size_t i = 0; i < FOLLOWED_RESOURCES.size(); ++i) {
    if (uri.equals(FOLLOWED_RESOURCES[i].path)) return i;
  }
  return kNoRoute;
}

// The client names a subscription's topic after its resource: "OnJsonApiEvent" and the path with
// '_' for '/'. The topic decides nothing; it only says which reader the data most likely needs
// before the uri, which the client writes after it, has been seen.
std::size_t route_of_topic(const json::ShortText& topic) {
  constexpr std::string_view kPrefix = "OnJsonApiEvent";
  if (topic.too_long || !topic.view().starts_with(kPrefix)) return kNoRoute;
  const std::string_view rest = topic.view().substr(kPrefix.size());
  for (std::size_t i = 0; i < FOLLOWED_RESOURCES.size(); ++i) {
    const std::string_view path = FOLLOWED_RESOURCES[i].path;
    if (std::equal(path.begin(), path.end(), rest.begin(), rest.end(),
                   [](char p, char t) { return (p == '/' ? '_' : p) == t; })) {
      return i;
    }
  }
  return kNoRoute;
}

// The "data" of a frame, read by the reader of one route.
struct FrameData {
  bool present = false;
  bool null = false;
  std::size_t begin = 0, end = 0;  // its bytes in the frame
  std::size_t read_as = kNoRoute;  // the route whose reader read it (none: only checked)
  bool ok = false;                 // it reads as that route's record
  std::string phase;
  GameflowSession session;
  ChampSelectSnapshot snapshot;
  std::vector<std::int64_t> ids;
};

void read_data(json::PullReader& r, std::size_t route, FrameData& data) {
  data.read_as = route;
  switch (route) {
    case 0:
      data.ok = r.read_string(data.phase);
      break;
    case 1:
      data.ok = read_gameflow_session(r, data.session);
      break;
    case 2:
      data.ok = read_champ_select_snapshot(r, data.snapshot);
      break;
    case 3:
      data.ok = json::pull_int_list(r, data.ids);
      break;
    default:
      r.skip();
      data.ok = false;
  }
}

// Reads the data again for another route; the frame was checked to its end, so its bytes hold
// one complete value at the frame's third level.
bool reread_data(std::string_view frame, std::size_t route, FrameData& data) {
  json::PullReader r(frame.substr(data.begin, data.end - data.begin), json::ParseOptions{}, 2);
  read_data(r, route, data);
  return r.end_text();
}

// One pass over the frame, straight into the route's record: no generic value is built. Whatever
// can only end as "ignored" stops the reading at once; an event or a reader failure needs the
// whole frame to be JSON.
RouteResult read_wamp_event(std::string_view frame) {
  json::PullReader r(frame);
  if (!r.begin_text() || r.peek() != json::Token::array || !r.begin_array()) {
    return RouteResult::ignored();
  }
  std::int64_t type = 0;
  if (!r.next_element() || !r.read_int(type)) return RouteResult::ignored();
  json::ShortText topic;
  if (!r.next_element()) return RouteResult::ignored();
  const std::size_t hint = r.read_short_text(topic) ? route_of_topic(topic) : kNoRoute;
  if (!r.next_element() || type != 8 || r.peek() != json::Token::object || !r.begin_object()) {
    return RouteResult::ignored();
  }
  json::ShortText uri, event_type;
  bool uri_is_text = false;
  bool deleted = false;
  FrameData data;
  std::string_view key;
  while (r.next_key(key)) {
    if (key == "uri") {
      uri_is_text = r.read_short_text(uri);  // a repeated key counts with its last value
    } else if (key == "eventType") {
      deleted = r.read_short_text(event_type) && event_type.equals("Delete");
    } else if (key == "data") {
      data.present = true;
      data.null = r.peek() == json::Token::null;
      data.begin = r.offset();
      if (data.null) {
        r.skip();
        data.read_as = kNoRoute;
      } else {
        read_data(r, uri_is_text ? route_of(uri) : hint, data);
      }
      data.end = r.offset();
    } else {
      r.skip();
    }
  }
  if (r.failed() || !uri_is_text) return RouteResult::ignored();
  const std::size_t route = route_of(uri);
  if (route == kNoRoute) return RouteResult::ignored();
  while (r.next_element()) r.skip();
  if (!r.end_text()) return RouteResult::ignored();

  const bool has_data = data.present && !data.null;
  if (has_data && data.read_as != route && !(deleted && route != 0)) {
    if (!reread_data(frame, route, data)) return RouteResult::ignored();
  }
  switch (route) {
    case 0:
      // A phase is whatever string the data holds, deleted or not.
      if (has_data && data.ok) return RouteResult::of(LcuEvent::gameflow_phase(std::move(data.phase)));
      if (has_data && !deleted) return RouteResult::reader_failure();
      return RouteResult::of(LcuEvent::gameflow_phase("None"));
    case 1:
      if (!has_data || deleted) return RouteResult::of(LcuEvent::gameflow_session(std::nullopt, false));
      if (!data.ok) return RouteResult::reader_failure();
      return RouteResult::of(LcuEvent::gameflow_session(data.session));
    case 2:
      if (!has_data || deleted) return RouteResult::of(LcuEvent::champ_select(std::nullopt));
      if (!data.ok) return RouteResult::reader_failure();
      return RouteResult::of(LcuEvent::champ_select(std::move(data.snapshot)));
    default:
      if (!has_data || deleted) return RouteResult::of(LcuEvent::pickable_champions({}));
      if (!data.ok) return RouteResult::reader_failure();
      return RouteResult::of(LcuEvent::pickable_champions(std::move(data.ids)));
  }
}

}  // namespace

RouteResult parse_wamp_event(std::string_view frame) {
  try {
    return read_wamp_event(frame);
  } catch (const std::exception&) {  // out of memory: the frame is not read, as any unreadable one
    return RouteResult::ignored();
  }
}

RouteResult parse_wamp_event_from_tree(std::string_view frame) {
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
