// What the League client sends: event frames of its WebSocket (read and routed to events) and the
// bodies of its answers (read as one JSON value, then by the record readers).
//  - every event written for the page is one JSON object with its "kind";
//  - a snapshot or identity that was read, written and read again is the same record.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  check_event(lcu::parse_wamp_event(text));

  auto body = lcu::read_json_body(text);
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
