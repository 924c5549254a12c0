#include "lcu/session.hpp"

#include "lcu/records.hpp"

namespace lark::lcu {
namespace {

// The event of an initial read: 404 (nothing) and the JSON value have their own rules per kind;
// a value that breaks its rule gives nothing.
std::optional<LcuEvent> initial_event(LcuEventKind kind, const std::optional<json::Value>& answer) {
  switch (kind) {
    case LcuEventKind::gameflowPhase:
      if (!answer) return LcuEvent::gameflow_phase("None");
      if (!answer->is_string()) return std::nullopt;
      return LcuEvent::gameflow_phase(answer->get<std::string>());
    case LcuEventKind::gameflowSession: {
      if (!answer) return LcuEvent::gameflow_session(std::nullopt, false);
      auto session = read_gameflow_session(*answer);
      if (!session) return std::nullopt;
      return LcuEvent::gameflow_session(*session);
    }
    case LcuEventKind::champSelect: {
      if (!answer) return LcuEvent::champ_select(std::nullopt);
      auto snapshot = read_champ_select_snapshot(*answer);
      if (!snapshot) return std::nullopt;
      return LcuEvent::champ_select(std::move(*snapshot));
    }
    case LcuEventKind::pickableChampions: {
      if (!answer) return LcuEvent::pickable_champions({});
      std::vector<std::int64_t> ids;
      if (!read_champion_ids(*answer, ids)) return std::nullopt;
      return LcuEvent::pickable_champions(std::move(ids));
    }
    case LcuEventKind::status:
      break;
  }
  return std::nullopt;
}

}  // namespace

boost::asio::awaitable<LcuResult<std::unique_ptr<LcuWebSocket>>> connect_lcu_session(
    const LcuPublishContext& context, LcuCredentials credentials, LcuSessionProgress& progress,
    LcuSessionOptions options) {
  auto built = build_lcu_client(credentials, options.trusted_pem);
  if (!built) co_return built.take_error();
  LcuClient client = std::move(built).value();
  client.request_timeout = options.request_timeout;

  auto region_answer = co_await lcu_request(client, LcuMethod::GET, "/riotclient/region-locale");
  if (!region_answer) co_return region_answer.take_error();
  std::optional<std::string> region;
  if (region_answer.value()) {
    auto locale = read_region_locale(*region_answer.value());
    if (!locale) co_return LcuError::json("the region does not read as a region record");
    region = std::move(locale->region);
  }

  auto socket = co_await connect_lcu_websocket(credentials, options.trusted_pem, options.websocket);
  if (!socket) co_return socket.take_error();

  publish_lcu_event(context, LcuEvent::status(LcuStatus::connected, std::move(region)));
  progress.connected_published = true;

  for (const auto& resource : FOLLOWED_RESOURCES) {
    auto answer = co_await lcu_request(client, LcuMethod::GET, std::string(resource.path));
    if (!answer) {
      // A client that cannot be reached ends the session; one that answered, however badly, is
      // there, and its events will follow.
      if (answer.error().kind == LcuErrorKind::Http) co_return answer.take_error();
      continue;
    }
    auto event = initial_event(resource.kind, answer.value());
    if (!event) continue;  // reading stays strict: no half-read record is published
    publish_lcu_event(context, std::move(*event));
  }
  co_return std::move(socket).value();
}

}  // namespace lark::lcu
