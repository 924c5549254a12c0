#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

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

// Opens wss://127.0.0.1:<port>/ with the "wamp" sub-protocol (the answer must name exactly it),
// sends the four subscriptions in order and returns the socket unread. Connect, TLS, upgrade and
// the subscriptions share one deadline; its expiry is a `WebSocket` failure.
boost::asio::awaitable<LcuResult<std::unique_ptr<LcuWebSocket>>> connect_lcu_websocket(
    LcuCredentials credentials, std::string trusted_pem = std::string(league_root_pem()),
    std::chrono::milliseconds open_timeout = LCU_WEBSOCKET_OPEN_TIMEOUT);

}  // namespace lark::lcu
