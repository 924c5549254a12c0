// What the League client sends: event frames of its WebSocket (read and routed to events) and the
// bodies of its answers (read as one JSON value, then by the record readers).
//  - every event written for the page is one JSON object with its "kind";
//  - a snapshot or identity that was read, written and read again is the same record;
//  - frames are read straight from their text: reading them through a generic value of the whole
//    frame gives the same outcome and the same event, and so do the record readers, also for the
//    input placed as the data of a frame of each followed resource.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "json/pull.hpp"
#include "lcu/events.hpp"
#include "lcu/identity.hpp"
#include "lcu/json_body.hpp"
#include "lcu/records.hpp"

using namespace lark;

namespace {

void check_snapshot_round_trip(const lcu::ChampSelectSnapshot& snapshot) {
  std::string written;
  lcu::write_champ_select_snapshot(written, snapshot);
  auto parsed = json::parse(written);
  FUZZ_CHECK(parsed.has_value());
  auto again = lcu::read_champ_select_snapshot(*parsed);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == snapshot);
}

void check_event(const lcu::RouteResult& result) {
  FUZZ_CHECK(result.event.has_value() == (result.outcome == lcu::RouteResult::Outcome::event));
  if (!result.event) return;
  auto written = json::parse(lcu::lcu_event_json(*result.event));
  FUZZ_CHECK(written.has_value() && written->is_object());
  FUZZ_CHECK(written->begin().key() == "kind" || written->contains("kind"));
  if (const auto* cs = std::get_if<lcu::ChampSelectEvent>(&result.event->value)) {
    if (cs->snapshot) check_snapshot_round_trip(*cs->snapshot);
  }
}

// The frame read straight from its text against the frame read through a generic value.
void check_frame(std::string_view frame) {
  const lcu::RouteResult direct = lcu::parse_wamp_event(frame);
  const lcu::RouteResult tree = lcu::parse_wamp_event_from_tree(frame);
  FUZZ_CHECK(direct.outcome == tree.outcome);
  FUZZ_CHECK(direct.event == tree.event);
  if (direct.event) FUZZ_CHECK(lcu::lcu_event_json(*direct.event) == lcu::lcu_event_json(*tree.event));
  check_event(direct);
}

// The record readers on the text against the same readers on its generic value (`value` is null
// when the text is no JSON).
void check_records(std::string_view text, const json::Value* value) {
  {
    json::PullReader r(text);
    lcu::ChampSelectSnapshot pulled;
    const bool ok = r.begin_text() && lcu::read_champ_select_snapshot(r, pulled);
    const bool whole = r.end_text();
    FUZZ_CHECK(whole == (value != nullptr));
    const auto tree = value ? lcu::read_champ_select_snapshot(*value) : std::nullopt;
    FUZZ_CHECK((ok && whole) == tree.has_value());
    if (tree) FUZZ_CHECK(pulled == *tree);
  }
  {
    json::PullReader r(text);
    lcu::GameflowSession pulled;
    const bool ok = r.begin_text() && lcu::read_gameflow_session(r, pulled);
    const bool whole = r.end_text();
    const auto tree = value ? lcu::read_gameflow_session(*value) : std::nullopt;
    FUZZ_CHECK((ok && whole) == tree.has_value());
    if (tree) FUZZ_CHECK(pulled == *tree);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  check_frame(text);
  // The input as the data of each followed resource, before the uri as the client writes it and
  // under the topic of another resource, so that the data is read again for its uri.
  for (std::size_t i = 0; i < lcu::FOLLOWED_RESOURCES.size(); ++i) {
    const auto& resource = lcu::FOLLOWED_RESOURCES[i];
    const auto& other = lcu::FOLLOWED_RESOURCES[(i + 1) % lcu::FOLLOWED_RESOURCES.size()];
    std::string topic = "OnJsonApiEvent";
    for (char c : other.path) topic += c == '/' ? '_' : c;
    const std::string frame = "[8,\"" + topic + "\",{\"data\":" + std::string(text) +
                              ",\"uri\":\"" + std::string(resource.path) + "\"}]";
    check_frame(frame);
  }

  auto body = lcu::read_json_body(text);
  check_records(text, body && !text.empty() ? &*body : nullptr);
  if (!body) {
    FUZZ_CHECK(body.error().kind == lcu::LcuErrorKind::Json);
    return 0;
  }
  const json::Value& value = *body;
  for (const auto& resource : lcu::FOLLOWED_RESOURCES) {
    check_event(lcu::route_lcu_event(resource.path, false, value));
    check_event(lcu::route_lcu_event(resource.path, true, value));
  }
  if (auto snapshot = lcu::read_champ_select_snapshot(value)) check_snapshot_round_trip(*snapshot);
  if (auto session = lcu::read_gameflow_session(value)) {
    auto values = lcu::gameflow_event_values(*session);
    FUZZ_CHECK(!values.queueId || *values.queueId > 0);
  }
  (void)lcu::read_region_locale(value);
  std::vector<std::int64_t> ids;
  (void)lcu::read_champion_ids(value, ids);
  if (auto identity = lcu::read_local_identity(value)) {
    auto parsed = json::parse(lcu::write_local_identity(*identity));
    FUZZ_CHECK(parsed.has_value());
    auto again = lcu::read_local_identity(*parsed);
    FUZZ_CHECK(again.has_value() && *again == *identity);
  }
  return 0;
}
