#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "lcu/client.hpp"
#include "lcu/discovery.hpp"
#include "lcu/error.hpp"
#include "lcu/league_root.hpp"
#include "lcu/replay_buffer.hpp"
#include "lcu/websocket.hpp"

namespace lark::lcu {

// A client that answers the region badly (an error status, an unreadable record, no answer in
// time) is asked again this often within the session, so the session opens soon after the client
// heals instead of at the end of a back-off wait.
inline constexpr std::chrono::milliseconds LCU_REGION_RETRY_INTERVAL{2000};
// No region read starts later than this after the first: as long as the longest back-off step, so
// retrying in the session never costs more than giving up and backing off would.
inline constexpr std::chrono::milliseconds LCU_REGION_RETRY_LIMIT{30000};
// A wait that ends early when the client goes (the pause between region reads here, the back-off in
// the supervisor) looks at the lockfile this often.
inline constexpr std::chrono::seconds LCU_LOCKFILE_WATCH_INTERVAL{1};

struct LcuSessionOptions {
  std::string trusted_pem = std::string(league_root_pem());
  std::chrono::milliseconds request_timeout = LCU_REQUEST_TIMEOUT;
  std::chrono::milliseconds region_retry_interval = LCU_REGION_RETRY_INTERVAL;
  std::chrono::milliseconds region_retry_limit = LCU_REGION_RETRY_LIMIT;
  std::chrono::milliseconds lockfile_watch_interval = LCU_LOCKFILE_WATCH_INTERVAL;
  LcuWebSocketTimeouts websocket;
};

// What a session got to before it ended: a failure after "connected" must end that state.
struct LcuSessionProgress {
  bool connected_published = false;
  // Runs just before "connected" is published, so whoever holds the connection (the supervisor's
  // slot) has it by the time the page can act on that status.
  std::function<void()> on_connected;
  // Asked every `lockfile_watch_interval` while the session waits to ask for the region again:
  // true once the client being opened has gone (its lockfile removed or naming another client).
  // The session then ends at once instead of finishing the wait.
  std::function<bool()> client_gone;
};

// Opens one session: reads the region, opens and subscribes the event WebSocket, publishes
// "connected" and the four followed resources one by one, and hands over the unread WebSocket.
// A client that is there but answers a read badly (an error status, a record that does not read,
// no answer within the request time limit) does not end the session: the region is asked again
// every `region_retry_interval` until `region_retry_limit` (or until `progress.client_gone`), and
// a start-up read publishes nothing for its resource, as an unreadable event frame would, and the
// next event fills it in; whether such a client is alive is left to the WebSocket, which pings it
// as soon as it is read. A connection that fails (refused, reset, TLS) returns at once. The session
// reaches the connection slot only through `progress.on_connected`.
boost::asio::awaitable<LcuResult<std::unique_ptr<LcuWebSocket>>> connect_lcu_session(
    const LcuPublishContext& context, LcuCredentials credentials, LcuSessionProgress& progress,
    LcuSessionOptions options = {});

}  // namespace lark::lcu
