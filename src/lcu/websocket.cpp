#include "lcu/websocket.hpp"

#include <algorithm>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "json/json.hpp"
#include "lcu/basic_auth.hpp"
#include "lcu/events.hpp"
#include "lcu/tls_config.hpp"

namespace lark::lcu {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

struct LcuWebSocket::Impl {
  Impl(asio::any_io_executor executor, std::shared_ptr<const LcuTlsConfig> config,
       LcuWebSocketTimeouts limits)
      : tls(std::move(config)), ws(executor, tls->native()), timeouts(limits) {}
  std::shared_ptr<const LcuTlsConfig> tls;
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws;
  beast::flat_buffer buffer;
  LcuWebSocketTimeouts timeouts;
  bool close_read = false;  // the client's close frame has arrived
  // Reading has begun, and the client has said something since.
  bool reading = false;
  bool heard = false;

  // The WebSocket layer pings a client silent for half of `limit` and gives up on one still silent
  // at its end (the stream's own deadline must be off for that).
  void keep_alive(std::chrono::milliseconds limit) {
    websocket::stream_base::timeout options;
    options.handshake_timeout = timeouts.close;  // applies to the closing handshake from now on
    options.idle_timeout = limit;
    options.keep_alive_pings = true;
    ws.set_option(options);
  }

  // Anything from the client (a frame, a pong, a ping) ends the first answer's short limit.
  void hear() {
    if (heard) return;
    heard = true;
    keep_alive(timeouts.quiet);
  }
};

LcuWebSocket::LcuWebSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LcuWebSocket::~LcuWebSocket() = default;

asio::awaitable<LcuMessage> LcuWebSocket::next_message() {
  boost::system::error_code ec;
  if (!impl_->reading) {
    // Whatever waits in the socket may have been sent long ago, before the client froze: it is
    // asked now, and has the first answer's limit (within the quiet limit) to say anything.
    impl_->reading = true;
    const auto limit = std::min(impl_->timeouts.first_answer, impl_->timeouts.quiet);
    impl_->keep_alive(limit);
    // A client that reads nothing could leave even this small write pending for good.
    auto& tcp = beast::get_lowest_layer(impl_->ws);
    tcp.expires_after(limit);
    co_await impl_->ws.async_ping({}, asio::redirect_error(asio::use_awaitable, ec));
    tcp.expires_never();
    if (ec) co_return LcuMessage{LcuMessage::Kind::Failed, {}};
  }
  impl_->buffer.clear();
  // A close frame is answered with a close frame by the WebSocket layer before the read ends;
  // the answer and the wait for the client to drop the connection have their own short limit,
  // whose expiry still counts as the close that it is.
  co_await impl_->ws.async_read(impl_->buffer, asio::redirect_error(asio::use_awaitable, ec));
  if (ec == websocket::error::closed || impl_->close_read) {
    co_return LcuMessage{LcuMessage::Kind::Closed, {}};
  }
  if (ec) co_return LcuMessage{LcuMessage::Kind::Failed, {}};
  impl_->hear();
  if (!impl_->ws.got_text()) co_return LcuMessage{LcuMessage::Kind::Binary, {}};
  co_return LcuMessage{LcuMessage::Kind::Text, beast::buffers_to_string(impl_->buffer.data())};
}

std::string wamp_topic(std::string_view path) {
  std::string topic = "OnJsonApiEvent";
  topic.reserve(topic.size() + path.size());
  for (char c : path) topic += c == '/' ? '_' : c;
  return topic;
}

std::string wamp_subscription(std::string_view topic) {
  std::string text;
  json::Writer(text).begin_array().integer(5).string(topic).end_array();
  return text;
}

namespace {

// A header value must not carry control bytes other than tab.
bool is_valid_header_value(std::string_view value) {
  for (unsigned char c : value) {
    if ((c < 32 && c != '\t') || c == 127) return false;
  }
  return true;
}

std::string websocket_error(std::string_view step, const boost::system::error_code& ec) {
  std::string text(step);
  text += ": ";
  text += ec == beast::error::timeout ? std::string("time limit reached") : ec.message();
  return text;
}

}  // namespace

asio::awaitable<LcuResult<std::unique_ptr<LcuWebSocket>>> connect_lcu_websocket(
    LcuCredentials credentials, std::string trusted_pem, LcuWebSocketTimeouts timeouts) {
  const std::string host = "127.0.0.1:" + std::to_string(credentials.port);
  const std::string authorization = lcu_basic_auth(credentials.password);
  if (!is_valid_header_value(authorization)) {
    co_return LcuError::tls("the authorisation is not a valid header value");
  }
  auto config = lcu_tls_config(false, trusted_pem);
  if (!config) co_return config.take_error();

  auto executor = co_await asio::this_coro::executor;
  auto impl = std::make_unique<LcuWebSocket::Impl>(executor, std::move(config.value()), timeouts);
  auto& ws = impl->ws;
  auto& tcp = beast::get_lowest_layer(ws);
  tcp.expires_after(timeouts.open);
  boost::system::error_code ec;

  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), credentials.port);
  co_await tcp.async_connect(endpoint, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return LcuError::websocket(websocket_error("connect", ec));

  co_await ws.next_layer().async_handshake(asio::ssl::stream_base::client,
                                           asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return LcuError::websocket(websocket_error("TLS handshake", ec));

  ws.set_option(websocket::stream_base::decorator([&authorization](websocket::request_type& req) {
    req.set(http::field::authorization, authorization);
    req.set(http::field::sec_websocket_protocol, "wamp");
  }));
  websocket::response_type answer;
  co_await ws.async_handshake(answer, host, "/", asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return LcuError::websocket(websocket_error("opening handshake", ec));
  // Exactly one answered sub-protocol, and exactly "wamp" (no case folding).
  const auto protocols = answer.equal_range(http::field::sec_websocket_protocol);
  if (std::distance(protocols.first, protocols.second) != 1 || protocols.first->value() != "wamp") {
    co_return LcuError::websocket("opening handshake: the client did not answer the wamp protocol");
  }
  // The decorator refers to this frame's locals: replace it before they go.
  ws.set_option(websocket::stream_base::decorator([](websocket::request_type&) {}));

  ws.text(true);
  for (const auto& resource : FOLLOWED_RESOURCES) {
    const std::string message = wamp_subscription(wamp_topic(resource.path));
    co_await ws.async_write(asio::buffer(message), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return LcuError::websocket(websocket_error("subscribe", ec));
  }
  // From here on the socket lives as long as the client answers; its first read sets the limits.
  tcp.expires_never();
  ws.read_message_max(LCU_WEBSOCKET_MESSAGE_LIMIT);
  ws.control_callback([state = impl.get()](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::close) state->close_read = true;
    state->hear();
  });
  co_return std::make_unique<LcuWebSocket>(std::move(impl));
}

}  // namespace lark::lcu
