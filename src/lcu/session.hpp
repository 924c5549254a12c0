#pragma once
#include <chrono>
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

struct LcuSessionOptions {
  std::string trusted_pem = std::string(league_root_pem());
  std::chrono::milliseconds request_timeout = LCU_REQUEST_TIMEOUT;
  LcuWebSocketTimeouts websocket;
};

// What a session got to before it ended: a failure after "connected" must end that state.
struct LcuSessionProgress {
  bool connected_published = false;
};

// Opens one session: reads the region, opens and subscribes the event WebSocket, publishes
// "connected" and the four followed resources one by one, and hands over the unread WebSocket.
// An initial read that answers an error status or does not read as its record publishes nothing
// for its resource, as an unreadable event frame would, and the next event fills it in; any other
// failure returns at once. The session never touches the connection slot.
boost::asio::awaitable<LcuResult<std::unique_ptr<LcuWebSocket>>> connect_lcu_session(
    const LcuPublishContext& context, LcuCredentials credentials, LcuSessionProgress& progress,
    LcuSessionOptions options = {});

}  // namespace lark::lcu
