#include "lcu/session.hpp"

#include <algorithm>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "lcu/records.hpp"

namespace lark::lcu {
namespace {

namespace asio = boost::asio;

// The client took the request and answered it badly or not in time: it is there. Anything else
// (refused, reset, TLS) means the connection itself is gone.
bool client_answered_badly(const LcuError& error) {
  return error.kind == LcuErrorKind::Status || error.kind == LcuErrorKind::Json ||
         (error.kind == LcuErrorKind::Http && error.unanswered);
}

// One region read: its text, none for 404, or why it failed.
asio::awaitable<LcuResult<std::optional<std::string>>> read_region(const LcuClient& client) {
  auto answer = co_await lcu_request(client, LcuMethod::GET, "/riotclient/region-locale");
  if (!answer) co_return answer.take_error();
  if (!answer.value()) co_return std::optional<std::string>();
  auto locale = read_region_locale(*answer.value());
  if (!locale) co_return LcuError::json("the region does not read as a region record");
  co_return std::optional<std::string>(std::move(locale->region));
}

// Waits `wait`, looking every `watch` whether the client has gone; false when it has.
asio::awaitable<bool> pause(std::chrono::milliseconds wait, std::chrono::milliseconds watch,
                            const std::function<bool()>& client_gone) {
  const auto end = std::chrono::steady_clock::now() + wait;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  boost::system::error_code ignored;
  while (true) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) co_return true;
    timer.expires_at(client_gone ? std::min(end, now + watch) : end);
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    if (client_gone && client_gone()) co_return false;
  }
}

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

  // A client still starting up may answer the region badly for a while; without it the session
  // cannot start, but asking again here beats waiting out a back-off step once it heals.
  const auto first_read = std::chrono::steady_clock::now();
  std::optional<std::string> region;
  while (true) {
    auto read = co_await read_region(client);
    if (read) {
      region = std::move(read.value());
      break;
    }
    const auto next_read = std::chrono::steady_clock::now() + options.region_retry_interval;
    if (!client_answered_badly(read.error()) ||
        next_read - first_read > options.region_retry_limit) {
      co_return read.take_error();
    }
    const bool still_there = co_await pause(options.region_retry_interval,
                                            options.lockfile_watch_interval, progress.client_gone);
    if (!still_there) co_return read.take_error();
  }

  auto socket = co_await connect_lcu_websocket(credentials, options.trusted_pem, options.websocket);
  if (!socket) co_return socket.take_error();

  if (progress.on_connected) progress.on_connected();
  publish_lcu_event(context, LcuEvent::status(LcuStatus::connected, std::move(region)));
  progress.connected_published = true;

  for (const auto& resource : FOLLOWED_RESOURCES) {
    auto answer = co_await lcu_request(client, LcuMethod::GET, std::string(resource.path));
    if (!answer) {
      // A client that cannot be reached ends the session; one that answered badly, or took the
      // request and let it time out, is there: its events will follow, and the WebSocket's
      // keep-alive tells whether it is alive.
      if (!client_answered_badly(answer.error())) co_return answer.take_error();
      continue;
    }
    auto event = initial_event(resource.kind, answer.value());
    if (!event) continue;  // reading stays strict: no half-read record is published
    publish_lcu_event(context, std::move(*event));
  }
  co_return std::move(socket).value();
}

}  // namespace lark::lcu
