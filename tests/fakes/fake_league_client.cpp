/*
 * A scripted HTTPS and WebSocket server for tests. Tests register answers keyed by method and
 * path, queue WebSocket frames and read back what arrived, all through a mutex shared with the
 * server's thread. Coroutines on that thread accept connections, log each request, pick its
 * scripted answer and, for upgrades, run a reader and a writer per WebSocket. Freezing, hanging
 * and holding keep connections open without answering, while closers and holders give the server's
 * thread a handle on every open connection, so dropping and freezing can reach them.
 */
#include "fakes/fake_league_client.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>
#include <nlohmann/json.hpp>

#include <strings.h>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "fakes/tls_server.hpp"

namespace lark::fakes {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;
using WsStream = websocket::stream<TlsStream>;

// Compares names case-insensitively and returns the first match; a missing header and an empty one
// both give an empty string.
std::string FakeRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return {};
}

namespace {
FakeFrame make_frame(FakeFrame::Kind kind, std::string payload = {}) {
  FakeFrame frame;
  frame.kind = kind;
  frame.payload = std::move(payload);
  return frame;
}
}  // namespace

FakeFrame FakeFrame::text(std::string payload) {
  return make_frame(Kind::Text, std::move(payload));
}
FakeFrame FakeFrame::binary(std::string payload) {
  return make_frame(Kind::Binary, std::move(payload));
}
FakeFrame FakeFrame::ping() {
  return make_frame(Kind::Ping);
}
FakeFrame FakeFrame::pong() {
  return make_frame(Kind::Pong);
}
FakeFrame FakeFrame::close(std::optional<std::uint16_t> code) {
  FakeFrame frame = make_frame(Kind::Close);
  frame.close_code = code;
  return frame;
}
FakeFrame FakeFrame::drop() {
  return make_frame(Kind::Drop);
}
FakeFrame FakeFrame::freeze(std::chrono::milliseconds for_how_long) {
  FakeFrame frame = make_frame(Kind::Freeze);
  frame.freeze_for = for_how_long;
  return frame;
}
FakeFrame FakeFrame::close_hold(std::optional<std::uint16_t> code) {
  FakeFrame frame = make_frame(Kind::CloseHold);
  frame.close_code = code;
  return frame;
}

namespace {
// The topic is "OnJsonApiEvent" followed by the uri with each '/' turned into '_', so
// "/lol-gameflow/v1/gameflow-phase" becomes "OnJsonApiEvent_lol-gameflow_v1_gameflow-phase".
// data_json is inserted verbatim, so it must already be JSON text. A padding field of 'x'
// characters is added only when padding is above zero.
std::string event_text(std::string_view uri, std::string_view event_type,
                       std::string_view data_json, std::size_t padding) {
  std::string topic = "OnJsonApiEvent";
  for (char c : uri) topic += c == '/' ? '_' : c;
  std::string frame_text = "[8,";
  frame_text += nlohmann::json(topic).dump();
  frame_text += ",{\"data\":";
  frame_text += data_json;
  frame_text += ",\"eventType\":";
  frame_text += nlohmann::json(std::string(event_type)).dump();
  if (padding > 0) {
    frame_text += ",\"padding\":\"";
    frame_text.append(padding, 'x');
    frame_text += '"';
  }
  frame_text += ",\"uri\":";
  frame_text += nlohmann::json(std::string(uri)).dump();
  frame_text += "}]";
  return frame_text;
}
}  // namespace

FakeFrame FakeFrame::event(std::string_view uri, std::string_view event_type,
                           std::string_view data_json) {
  return text(event_text(uri, event_type, data_json, 0));
}

FakeFrame FakeFrame::padded_event(std::string_view uri, std::string_view event_type,
                                  std::string_view data_json, std::size_t total_bytes) {
  const std::size_t bare = event_text(uri, event_type, data_json, 0).size();
  // The 13 bytes that the padding key and its empty quotes add before any 'x'.
  const std::size_t key = std::string_view(",\"padding\":\"\"").size();
  // With a bare frame of 100 bytes and total_bytes 200, the padding is 87, giving 100 + 13 + 87 =
  // 200. When total_bytes leaves no room, one 'x' is used and the frame ends up larger than asked.
  const std::size_t padding = total_bytes > bare + key ? total_bytes - bare - key : 1;
  return text(event_text(uri, event_type, data_json, padding));
}

// The data string ends in a raw 0xFF byte, which never appears in valid UTF-8; the rest is an
// ordinary event.
FakeFrame FakeFrame::invalid_utf8() {
  return text(event_text("/lol-gameflow/v1/gameflow-phase", "Update", "\"Lobby\xff\"", 0));
}

// The server's state. Fields under the mutex are also read and set by calls from the test thread;
// the rest are touched only by coroutines on the server's thread.
struct FakeLeagueClient::Impl : FakeTlsServer {
  FakeLeagueClientOptions options;

  // Shared with the test thread.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  // Fixed answers per (method, path), each with how it is delivered; a later set_route for the
  // same pair replaces it.
  std::map<std::pair<std::string, std::string>, std::pair<FakeRoute, FakeDelivery>> routes;
  // Answers handed out in order; they take precedence over routes for the same pair.
  std::map<std::pair<std::string, std::string>, std::deque<FakeRoute>> sequences;
  // Ordinary requests in arrival order; upgrade requests go to upgrades instead.
  std::vector<FakeRequest> requests;
  std::vector<FakeRequest> upgrades;
  std::vector<std::string> ws_messages;
  // One queue for all WebSockets: whichever writer pops a frame first sends it.
  std::deque<FakeFrame> frames;
  // Runs on the server's thread just before each frame is sent.
  std::function<void()> frame_hook;
  std::size_t pongs = 0;
  std::size_t pings = 0;
  // Not frozen while `now` is at or past it; time_point::max() freezes for good.
  std::chrono::steady_clock::time_point frozen_until{};
  // Once a WebSocket opens with this set, hung stays true, and every later request is logged and
  // then stalls.
  bool hang_once_open = false;
  bool hung = false;
  // Counts close handshakes started by the fake that completed without error.
  std::size_t close_replies = 0;
  std::size_t ws_opened = 0;
  std::size_t ws_ended = 0;

  // The fake's thread only.
  std::vector<std::weak_ptr<asio::steady_timer>> frame_signals;
  // Per connection id, shuts and closes the socket; drop_connections runs them all.
  std::map<std::uint64_t, std::function<void()>> closers;
  // Per open WebSocket: stop reading and answering, keep the TCP connection.
  std::map<std::uint64_t, std::function<void()>> holders;
  // Increases with each accepted connection and keys both closers and holders.
  std::uint64_t next_connection = 0;

  // Wakes wait_until; called after any change a test may wait for.
  void notify() { changed.notify_all(); }

  // The default frozen_until, at the clock's epoch, keeps this false; a time in the future freezes
  // until then.
  bool is_frozen() const {
    std::lock_guard lock(mutex);
    return std::chrono::steady_clock::now() < frozen_until;
  }

  bool is_hung() const {
    std::lock_guard lock(mutex);
    return hung;
  }

  // A zero or negative length freezes indefinitely, until thaw().
  void set_frozen(std::chrono::milliseconds for_how_long) {
    std::lock_guard lock(mutex);
    frozen_until = for_how_long.count() > 0 ? std::chrono::steady_clock::now() + for_how_long
                                            : std::chrono::steady_clock::time_point::max();
  }

  // The fake's thread only.
  void hold_open_websockets() {
    // Runs the holders from a copy of the map.
    auto held = holders;
    for (auto& [id, hold] : held) hold();
  }

  // Drops timers whose WebSocket is gone, then cancels the rest; each cancel wakes a writer idle
  // in write_frames so it pops the newly queued frames.
  void signal_frames() {
    frame_signals.erase(std::remove_if(frame_signals.begin(), frame_signals.end(),
                                       [](const auto& w) { return w.expired(); }),
                        frame_signals.end());
    for (auto& weak : frame_signals) {
      if (auto timer = weak.lock()) timer->cancel();
    }
  }

  // Takes the oldest queued frame under the lock, or nothing if the queue is empty.
  std::optional<FakeFrame> pop_frame() {
    std::lock_guard lock(mutex);
    if (frames.empty()) return std::nullopt;
    FakeFrame frame = std::move(frames.front());
    frames.pop_front();
    return frame;
  }

  // Holds a connection open without answering until the peer goes away.
  template <class Stream>
  static asio::awaitable<void> stall(Stream& stream) {
    // Reads and discards until any error, including the peer closing; nothing is ever written
    // back.
    char byte[256];
    boost::system::error_code ec;
    while (!ec) {
      co_await stream.async_read_some(asio::buffer(byte),
                                      asio::redirect_error(asio::use_awaitable, ec));
    }
  }

  // A connection that arrives while frozen is held at the TCP level, without even a TLS handshake.
  asio::awaitable<void> serve(tcp::socket socket) {
    const std::uint64_t id = next_connection++;
    if (is_frozen()) {
      co_await stall(socket);
      co_return;
    }
    // Shared, so the closer below can reach the stream through a weak pointer only while the
    // stream is alive.
    auto stream = std::make_shared<TlsStream>(std::move(socket), tls);
    // Shuts down and closes the TCP socket beneath the TLS layer; the weak pointer makes this a
    // no-op once the connection has ended.
    closers[id] = [weak = std::weak_ptr<TlsStream>(stream)] {
      if (auto s = weak.lock()) {
        boost::system::error_code ignored;
        beast::get_lowest_layer(*s).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(*s).socket().close(ignored);
      }
    };
    co_await serve_connection(id, stream);
    // The entry is removed when the connection ends, whether or not it became a WebSocket.
    closers.erase(id);
  }

  asio::awaitable<void> serve_connection(std::uint64_t id, std::shared_ptr<TlsStream> stream) {
    boost::system::error_code ec;
    // StallTls leaves the client waiting for a handshake that never comes.
    if (options.handshake == FakeHandshake::StallTls) {
      co_await stall(beast::get_lowest_layer(*stream).socket());
      co_return;
    }
    co_await stream->async_handshake(asio::ssl::stream_base::server,
                                     asio::redirect_error(asio::use_awaitable, ec));
    // A failed handshake, such as one the client aborts over the certificate, ends the connection
    // before any request is logged.
    if (ec) co_return;
    beast::flat_buffer buffer;
    while (true) {
      http::request_parser<http::string_body> parser;
      // Allows request bodies up to 64 MiB.
      parser.body_limit(64 * 1024 * 1024);
      co_await http::async_read(*stream, buffer, parser,
                                asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      http::request<http::string_body> request = parser.release();
      FakeRequest logged;
      logged.method = std::string(request.method_string());
      logged.target = std::string(request.target());
      for (const auto& field : request) {
        logged.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      logged.body = request.body();
      const bool upgrade = websocket::is_upgrade(request);
      {
        // Logged before any freeze or hang check, so a request that then gets no answer still
        // shows in the log.
        std::lock_guard lock(mutex);
        (upgrade ? upgrades : requests).push_back(logged);
      }
      notify();
      // A freeze or hang set while this connection was open stops it here, after logging and with
      // no answer.
      if (is_frozen() || is_hung()) {
        co_await stall(*stream);
        co_return;
      }
      if (upgrade) {
        if (options.handshake == FakeHandshake::StallUpgrade) {
          co_await stall(*stream);
          co_return;
        }
        // The connection becomes a WebSocket and never returns to HTTP.
        co_await serve_websocket(id, std::move(stream), std::move(request));
        co_return;
      }
      co_await answer(*stream, request);
      if (!request.keep_alive()) {
        // The client closes after reading; keep reading so nothing it sent is reset.
        continue;
      }
    }
  }

  asio::awaitable<void> answer(TlsStream& stream, const http::request<http::string_body>& request) {
    std::optional<FakeRoute> route;
    FakeDelivery delivery;
    {
      std::lock_guard lock(mutex);
      const std::pair<std::string, std::string> key{std::string(request.method_string()),
                                                    std::string(request.target())};
      // A sequence is used first and keeps its last answer, so a sequence [A, B] answers A, then B
      // to every later request.
      if (auto seq = sequences.find(key); seq != sequences.end() && !seq->second.empty()) {
        route = seq->second.front();
        if (seq->second.size() > 1) seq->second.pop_front();
      } else if (auto it = routes.find(key); it != routes.end()) {
        // Delivery stays default for sequence answers; only set_route with a delivery supplies
        // one.
        std::tie(route, delivery) = it->second;
      }
    }
    // Paths with no script get 404 with a JSON error body.
    if (!route) route = FakeRoute{404, "{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":404}"};
    if (route->delay.count() > 0) {
      asio::steady_timer timer(*ioc, route->delay);
      boost::system::error_code ignored;
      co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    // Parted delivery writes the body itself and always ends with the connection not kept alive.
    if (delivery.parts > 0) {
      co_await answer_in_parts(stream, request, *route, delivery);
      co_return;
    }
    http::response<http::string_body> response{static_cast<http::status>(route->status),
                                               request.version()};
    // An empty body gets no Content-Type header.
    if (!route->body.empty()) response.set(http::field::content_type, route->content_type);
    // Delivery headers are applied afterwards, so they can override Content-Type.
    for (const auto& [name, value] : delivery.headers) response.set(name, value);
    response.body() = route->body;
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    boost::system::error_code ec;
    co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, ec));
  }

  asio::awaitable<void> answer_in_parts(TlsStream& stream,
                                        const http::request<http::string_body>& request,
                                        const FakeRoute& route, const FakeDelivery& delivery) {
    http::response<http::empty_body> head{static_cast<http::status>(route.status),
                                          request.version()};
    head.set(http::field::content_type, route.content_type);
    for (const auto& [name, value] : delivery.headers) head.set(name, value);
    // The announced length can exceed the body, so the client waits for bytes that never come.
    head.content_length(delivery.announced_length.value_or(route.body.size()));
    // Without keep-alive, the connection ends after this response.
    head.keep_alive(false);
    boost::system::error_code ec;
    http::response_serializer<http::empty_body> serializer(head);
    co_await http::async_write_header(stream, serializer,
                                      asio::redirect_error(asio::use_awaitable, ec));
    // Chunk size is rounded up: 4096 bytes in 3 parts gives 1366, 1366 and 1364. An empty body
    // writes nothing.
    const std::size_t step = (route.body.size() + delivery.parts - 1) / delivery.parts;
    for (std::size_t at = 0; !ec && at < route.body.size(); at += step) {
      // The gap comes between chunks, not before the first, so n parts take n - 1 gaps.
      if (at > 0) {
        asio::steady_timer timer(*ioc, delivery.gap);
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      }
      const auto n = std::min(step, route.body.size() - at);
      co_await asio::async_write(stream, asio::buffer(route.body.data() + at, n),
                                 asio::redirect_error(asio::use_awaitable, ec));
    }
    // When fewer bytes were sent than announced, the socket is closed so the client sees the body
    // end short of its Content-Length.
    if (delivery.announced_length.value_or(0) > route.body.size()) {
      beast::get_lowest_layer(stream).socket().close(ec);
    }
  }

  asio::awaitable<void> serve_websocket(std::uint64_t id, std::shared_ptr<TlsStream> tls_stream,
                                        http::request<http::string_body> request) {
    // The TLS stream moves into the WebSocket, so the closer registered in serve is replaced below
    // with one that reaches the socket through ws.
    auto ws = std::make_shared<WsStream>(std::move(*tls_stream));
    closers[id] = [weak = std::weak_ptr<WsStream>(ws)] {
      if (auto s = weak.lock()) {
        boost::system::error_code ignored;
        beast::get_lowest_layer(*s).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(*s).socket().close(ignored);
      }
    };
    // Answers with the configured subprotocol, if any.
    ws->set_option(websocket::stream_base::decorator(
        [sub = options.subprotocol](websocket::response_type& response) {
          if (sub) response.set(http::field::sec_websocket_protocol, *sub);
        }));
    boost::system::error_code ec;
    co_await ws->async_accept(request, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    bool hang = false;
    {
      std::lock_guard lock(mutex);
      ++ws_opened;
      hang = hang_once_open;
      // The first WebSocket opened with hang_once_open set makes hung true for good;
      // hang_once_open stays set, so each later WebSocket is held at once too.
      hung = hung || hang;
    }
    notify();
    // Counts control frames from the client: pongs answering the fake's pings, and the client's
    // own pings.
    ws->control_callback([this](websocket::frame_type kind, beast::string_view) {
      std::lock_guard lock(mutex);
      if (kind == websocket::frame_type::pong) ++pongs;
      if (kind == websocket::frame_type::ping) ++pings;
    });
    // Shared by reader and writer: open goes false when the reader ends, held goes true when this
    // connection is held, and signal is the timer the writer idles on.
    auto open = std::make_shared<bool>(true);
    auto held = std::make_shared<bool>(false);
    auto signal = std::make_shared<asio::steady_timer>(*ioc);
    frame_signals.push_back(signal);
    // Holding sets held once, wakes the writer and cancels pending socket reads, so the reader
    // stops while the TLS connection stays up without any reply.
    holders[id] = [weak = std::weak_ptr<WsStream>(ws), held, signal] {
      if (*held) return;
      *held = true;
      signal->cancel();
      if (auto s = weak.lock()) {
        boost::system::error_code ignored;
        beast::get_lowest_layer(*s).socket().cancel(ignored);
      }
    };
    // Hung before the client can send anything more: no request that follows slips through.
    if (hang) holders[id]();
    // The reader runs alongside while the writer runs in this coroutine, so the holder entry is
    // removed when writing ends.
    asio::co_spawn(*ioc, read_websocket(ws, open, held, signal), asio::detached);
    co_await write_frames(id, ws, open, held, signal);
    holders.erase(id);
  }

  asio::awaitable<void> read_websocket(std::shared_ptr<WsStream> ws, std::shared_ptr<bool> open,
                                       std::shared_ptr<bool> held,
                                       std::shared_ptr<asio::steady_timer> signal) {
    // Only text messages are recorded; binary ones are read and dropped.
    while (!*held) {
      beast::flat_buffer buffer;
      boost::system::error_code ec;
      co_await ws->async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
      if (ws->got_text()) {
        std::lock_guard lock(mutex);
        ws_messages.push_back(beast::buffers_to_string(buffer.data()));
      }
      notify();
    }
    // Held: read nothing more at the WebSocket or TLS level (so no pong and no close reply goes
    // out), only notice when the client drops its end.
    if (*held) co_await stall(beast::get_lowest_layer(*ws).socket());
    *open = false;
    // Wakes the writer so it sees that open is false and ends.
    signal->cancel();
    {
      std::lock_guard lock(mutex);
      ++ws_ended;
    }
    notify();
  }

  // Sends queued frames in order until the connection ends, is held, or a write fails.
  asio::awaitable<void> write_frames(std::uint64_t id, std::shared_ptr<WsStream> ws,
                                     std::shared_ptr<bool> open, std::shared_ptr<bool> held,
                                     std::shared_ptr<asio::steady_timer> signal) {
    boost::system::error_code ec;
    while (*open && !*held) {
      std::optional<FakeFrame> frame = pop_frame();
      if (!frame) {
        // Expiring at max means only a cancel ends the wait: from signal_frames when frames are
        // pushed, from the holder, or from the reader when it ends.
        signal->expires_at(asio::steady_timer::time_point::max());
        co_await signal->async_wait(asio::redirect_error(asio::use_awaitable, ec));
        continue;
      }
      if (frame->delay.count() > 0) {
        asio::steady_timer timer(*ioc, frame->delay);
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        // A connection held or closed during the delay drops this frame rather than sending it.
        if (!*open || *held) break;
      }
      std::function<void()> hook;
      {
        std::lock_guard lock(mutex);
        // Copied under the lock and called without it, so the hook may call the fake's own locking
        // methods.
        hook = frame_hook;
      }
      if (hook) hook();
      ec = {};
      switch (frame->kind) {
        case FakeFrame::Kind::Text:
        case FakeFrame::Kind::Binary:
          ws->binary(frame->kind == FakeFrame::Kind::Binary);
          co_await ws->async_write(asio::buffer(frame->payload),
                                   asio::redirect_error(asio::use_awaitable, ec));
          break;
        case FakeFrame::Kind::Ping:
          co_await ws->async_ping({}, asio::redirect_error(asio::use_awaitable, ec));
          break;
        case FakeFrame::Kind::Pong:
          co_await ws->async_pong({}, asio::redirect_error(asio::use_awaitable, ec));
          break;
        // A normal close handshake; the writer ends afterwards without waiting for the reader.
        case FakeFrame::Kind::Close: {
          websocket::close_reason reason;
          if (frame->close_code) reason.code = *frame->close_code;
          co_await ws->async_close(reason, asio::redirect_error(asio::use_awaitable, ec));
          if (!ec) {
            std::lock_guard lock(mutex);
            ++close_replies;
          }
          notify();
          co_return;
        }
        // Ends the TCP connection without any WebSocket close.
        case FakeFrame::Kind::Drop: {
          boost::system::error_code ignored;
          beast::get_lowest_layer(*ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
          beast::get_lowest_layer(*ws).socket().close(ignored);
          co_return;
        }
        case FakeFrame::Kind::Freeze:
          set_frozen(frame->freeze_for);
          // Holds every open WebSocket, this one included, so this loop ends and the wait below
          // keeps the connection.
          hold_open_websockets();
          break;
        case FakeFrame::Kind::CloseHold: {
          // This connection is held first, so the fake sends nothing in reply when the client
          // answers the close.
          holders[id]();
          // Written below the WebSocket layer, which would otherwise await the client's answer
          // and then close the connection itself.
          std::string close_frame{'\x88', '\x00'};
          // The code follows the two header bytes high byte first: code 1000 gives 0x03 then 0xE8.
          if (frame->close_code) {
            close_frame = {'\x88', '\x02', static_cast<char>(*frame->close_code >> 8),
                           static_cast<char>(*frame->close_code & 0xff)};
          }
          co_await asio::async_write(ws->next_layer(), asio::buffer(close_frame),
                                     asio::redirect_error(asio::use_awaitable, ec));
          break;
        }
      }
      // Any write error ends the loop; a connection that is not held then finishes.
      if (ec) break;
    }
    // Held: the connection stays (and can still be dropped) until the client goes away.
    while (*held && *open) {
      // Waits until cancelled; the reader cancels once it notices the client has gone and has set
      // open to false.
      signal->expires_at(asio::steady_timer::time_point::max());
      co_await signal->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
  }
};

FakeLeagueClient::FakeLeagueClient(FakeLeagueClientOptions options)
    : impl_(std::make_shared<Impl>()) {
  impl_->options = std::move(options);
  impl_->use_certificate(impl_->options.certificate);
  SSL_CTX* ctx = impl_->tls.native_handle();
  const FakeTlsSettings& settings = impl_->options.tls;
  // Each setting applies only when asked for, and any setting the library rejects makes the
  // constructor throw rather than serve with other settings.
  if ((settings.tls12_only && SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) != 1) ||
      (!settings.tls12_ciphers.empty() &&
       SSL_CTX_set_cipher_list(ctx, settings.tls12_ciphers.c_str()) != 1) ||
      (!settings.groups.empty() && SSL_CTX_set1_groups_list(ctx, settings.groups.c_str()) != 1)) {
    throw std::runtime_error("the fake's TLS settings were refused");
  }
  impl_->start(0,
               [impl = impl_.get()](tcp::socket socket) { return impl->serve(std::move(socket)); });
}

// Stops first, then drops the closures kept per connection, then closes.
FakeLeagueClient::~FakeLeagueClient() {
  impl_->stop();
  impl_->closers.clear();
  impl_->holders.clear();
  impl_->frame_signals.clear();
  impl_->close();  // destroys the pending connections while the rest is still alive
}

std::uint16_t FakeLeagueClient::port() const {
  return impl_->port;
}

// Replaces any route for this method and path, resetting its delivery to the default.
void FakeLeagueClient::set_route(std::string method, std::string path, FakeRoute route) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] = {std::move(route), FakeDelivery{}};
}

void FakeLeagueClient::set_route(std::string method, std::string path, FakeRoute route,
                                 FakeDelivery delivery) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] = {std::move(route), std::move(delivery)};
}

// Always a GET route.
void FakeLeagueClient::set_json_route(std::string path, std::string body, unsigned status) {
  set_route("GET", std::move(path), FakeRoute{status, std::move(body)});
}

// The sequence wins over a fixed route for the same pair, and its last answer repeats.
void FakeLeagueClient::set_route_sequence(std::string method, std::string path,
                                          std::vector<FakeRoute> answers) {
  std::lock_guard lock(impl_->mutex);
  impl_->sequences[{std::move(method), std::move(path)}] =
      std::deque<FakeRoute>(answers.begin(), answers.end());
}

// Clears answers only; the request log, queued frames and counters remain.
void FakeLeagueClient::clear_routes() {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.clear();
  impl_->sequences.clear();
}

void FakeLeagueClient::push_frames(std::vector<FakeFrame> frames) {
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& frame : frames) impl_->frames.push_back(std::move(frame));
  }
  // Timers are touched only on the server's thread, so waking the writers is posted there.
  asio::post(*impl_->ioc, [impl = impl_.get()] { impl->signal_frames(); });
}

void FakeLeagueClient::on_frame_written(std::function<void()> hook) {
  std::lock_guard lock(impl_->mutex);
  impl_->frame_hook = std::move(hook);
}

// New connections and requests see the freeze at once; WebSockets already open are held from the
// server's thread.
void FakeLeagueClient::freeze(std::chrono::milliseconds for_how_long) {
  impl_->set_frozen(for_how_long);
  asio::post(*impl_->ioc, [impl = impl_.get()] { impl->hold_open_websockets(); });
}

// Ends the freeze for new connections and requests; WebSockets already held stay held.
void FakeLeagueClient::thaw() {
  std::lock_guard lock(impl_->mutex);
  impl_->frozen_until = {};
}

bool FakeLeagueClient::frozen() const {
  return impl_->is_frozen();
}

// Affects WebSockets opened afterwards.
void FakeLeagueClient::hang_once_websocket_opens() {
  std::lock_guard lock(impl_->mutex);
  impl_->hang_once_open = true;
}

// Posted, so the sockets close on the server's thread shortly after this returns.
void FakeLeagueClient::drop_connections() {
  asio::post(*impl_->ioc, [impl = impl_.get()] {
    auto closers = impl->closers;
    for (auto& [id, close] : closers) close();
  });
}

// A copy taken under the lock, which the server may extend afterwards.
std::vector<FakeRequest> FakeLeagueClient::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<FakeRequest> FakeLeagueClient::websocket_upgrades() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->upgrades;
}

std::vector<std::string> FakeLeagueClient::websocket_messages() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ws_messages;
}

std::size_t FakeLeagueClient::pongs_received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->pongs;
}

std::size_t FakeLeagueClient::pings_received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->pings;
}

std::size_t FakeLeagueClient::websockets_ended() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ws_ended;
}

std::size_t FakeLeagueClient::close_replies_received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->close_replies;
}

std::size_t FakeLeagueClient::websockets_opened() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ws_opened;
}

// Waits up to limit for predicate to hold, rechecking on every notify and at least every 20 ms.
bool FakeLeagueClient::wait_until(const std::function<bool()>& predicate,
                                  std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // predicate runs without the lock held, because predicates such as the ones below take the same
  // non-recursive mutex themselves.
  while (!predicate()) {
    std::unique_lock lock(impl_->mutex);
    // The 20 ms cap lets a predicate that depends on changes nothing notifies still be rechecked.
    if (impl_->changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                               std::chrono::milliseconds(20))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= deadline) {
      lock.unlock();
      // At the deadline, the result is whatever predicate says last.
      return predicate();
    }
  }
  return true;
}

bool FakeLeagueClient::wait_for_websocket_messages(std::size_t count,
                                                   std::chrono::milliseconds limit) const {
  return wait_until([&] { return websocket_messages().size() >= count; }, limit);
}

bool FakeLeagueClient::wait_for_websocket_end(std::chrono::milliseconds limit) const {
  return wait_until(
      [&] {
        std::lock_guard lock(impl_->mutex);
        // True only when at least one WebSocket has opened and every opened one has ended.
        return impl_->ws_opened > 0 && impl_->ws_ended >= impl_->ws_opened;
      },
      limit);
}

}  // namespace lark::fakes
