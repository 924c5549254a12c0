#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "lcu/client.hpp"
#include "lcu/discovery.hpp"
#include "lcu/error.hpp"
#include "lcu/league_root.hpp"

namespace lark::lcu {

// One message of the event WebSocket as the receive loop sees it. Pings and pongs never surface:
// the WebSocket layer answers pings itself while it reads.
struct LcuMessage {
  enum class Kind { Text, Binary, Closed, Failed };
  Kind kind = Kind::Failed;
  std::string text;  // Text only
};

// Where the receive loop reads messages from: the client's event WebSocket, or a test's script.
class LcuMessageSource {
 public:
  virtual ~LcuMessageSource() = default;
  // The next message; after Closed or Failed the source is done.
  virtual boost::asio::awaitable<LcuMessage> next_message() = 0;
};

// The open, subscribed event WebSocket of a session. Dropping it closes the connection.
class LcuWebSocket final : public LcuMessageSource {
 public:
  struct Impl;
  explicit LcuWebSocket(std::unique_ptr<Impl> impl);
  ~LcuWebSocket() override;
  boost::asio::awaitable<LcuMessage> next_message() override;

 private:
  std::unique_ptr<Impl> impl_;
};

// "OnJsonApiEvent" followed by the path with every "/" replaced by "_".
std::string wamp_topic(std::string_view path);

// The WAMP subscribe message for a topic: [5,"<topic>"].
std::string wamp_subscription(std::string_view topic);

// A League client that accepts the connection and then stalls cannot hold the opening longer.
inline constexpr std::chrono::milliseconds LCU_WEBSOCKET_OPEN_TIMEOUT{10000};
// A client that has said nothing for half of this is pinged; one that still says nothing (no pong,
// no frame) by the end of it counts as frozen, and its session ends.
inline constexpr std::chrono::milliseconds LCU_WEBSOCKET_QUIET_LIMIT{30000};
// The socket is not read while the session's start-up reads run, so when reading begins the client
// is pinged at once and must say something within this, as long as any request to it may take.
// A client frozen from the start is thus dropped four unanswered reads plus this after the opening
// (25 s), not four reads plus the whole quiet limit.
inline constexpr std::chrono::milliseconds LCU_WEBSOCKET_FIRST_ANSWER_LIMIT = LCU_REQUEST_TIMEOUT;
// The close reply to a client's close frame, and waiting for the client to drop the connection
// after it, take at most this.
inline constexpr std::chrono::milliseconds LCU_WEBSOCKET_CLOSE_TIMEOUT{1000};
// One message may be as large as one answer of the local API, so the two paths agree.
inline constexpr std::uint64_t LCU_WEBSOCKET_MESSAGE_LIMIT = 64ull * 1024 * 1024;

struct LcuWebSocketTimeouts {
  std::chrono::milliseconds open = LCU_WEBSOCKET_OPEN_TIMEOUT;
  std::chrono::milliseconds quiet = LCU_WEBSOCKET_QUIET_LIMIT;
  std::chrono::milliseconds first_answer = LCU_WEBSOCKET_FIRST_ANSWER_LIMIT;
  std::chrono::milliseconds close = LCU_WEBSOCKET_CLOSE_TIMEOUT;
};

// Opens wss://127.0.0.1:<port>/ with the "wamp" sub-protocol (the answer must name exactly it),
// sends the four subscriptions in order and returns the socket unread. Connect, TLS, upgrade and
// the subscriptions share one deadline (`timeouts.open`); its expiry is a `WebSocket` failure.
// Once read, the socket pings the client at once, then keeps it alive with pings and ends on a
// frozen client.
boost::asio::awaitable<LcuResult<std::unique_ptr<LcuWebSocket>>> connect_lcu_websocket(
    LcuCredentials credentials, std::string trusted_pem = std::string(league_root_pem()),
    LcuWebSocketTimeouts timeouts = {});

}  // namespace lark::lcu
