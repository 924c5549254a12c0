#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lark::fakes {

// One scripted answer: status, body, and how long to wait before answering.
struct FakeRoute {
  unsigned status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};
  std::string content_type = "application/json";
};

// How a route's answer goes out beyond its status and body.
struct FakeDelivery {
  std::vector<std::pair<std::string, std::string>> headers;  // extra headers, such as Location
  // Above zero: the body goes out in this many parts with `gap` between them (a slow server).
  std::size_t parts = 0;
  std::chrono::milliseconds gap{0};
  // With `parts`: the length announced; the connection is dropped after the parts when the body
  // is shorter (a cut-off answer).
  std::optional<std::size_t> announced_length;
};

// One request as the fake received it.
struct FakeRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;

  // The first header of that name (case-insensitive), or "" when absent.
  std::string header(std::string_view name) const;
};

// One scripted WebSocket action, taken after `delay`.
//
// The misbehaving client's steps: `Freeze` stops answering anything (no frames, no pongs, no
// HTTP answers, new connections held silent) while every TCP connection stays open, for
// `freeze_for` or, when that is zero, for good; `CloseHold` sends a close frame and then holds the
// TCP connection open without reading or answering anything more.
struct FakeFrame {
  enum class Kind { Text, Binary, Ping, Pong, Close, Drop, Freeze, CloseHold };
  Kind kind = Kind::Text;
  std::string payload;
  std::optional<std::uint16_t> close_code;  // for Close and CloseHold: none sends no code
  std::chrono::milliseconds delay{0};
  std::chrono::milliseconds freeze_for{0};  // for Freeze: zero freezes for good

  static FakeFrame text(std::string payload);
  static FakeFrame binary(std::string payload);
  static FakeFrame ping();
  static FakeFrame pong();
  static FakeFrame close(std::optional<std::uint16_t> code = std::nullopt);
  static FakeFrame drop();
  static FakeFrame freeze(std::chrono::milliseconds for_how_long = std::chrono::milliseconds{0});
  static FakeFrame close_hold(std::optional<std::uint16_t> code = std::nullopt);
  // A WAMP event frame [8, topic, {"uri", "eventType", "data"}] with `data_json` as written.
  static FakeFrame event(std::string_view uri, std::string_view event_type,
                         std::string_view data_json);
  // The same event grown to at least `total_bytes` by an extra payload key that readers ignore.
  static FakeFrame padded_event(std::string_view uri, std::string_view event_type,
                                std::string_view data_json, std::size_t total_bytes);
  // A text frame whose payload is not valid UTF-8 (an event with a stray 0xFF byte in a string).
  static FakeFrame invalid_utf8();
};

// How far the fake takes a new connection before it stalls (holds it open, silent).
enum class FakeHandshake { Complete, StallTls, StallUpgrade };

struct FakeServerCertificate {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

// Narrows what the fake's TLS server accepts, to probe the client's TLS settings.
struct FakeTlsSettings {
  bool tls12_only = false;
  std::string tls12_ciphers;  // OpenSSL cipher list for TLS 1.2; empty: the library's default
  std::string groups;         // key-exchange groups, e.g. "P-521"; empty: the library's default
};

struct FakeLeagueClientOptions {
  // Empty: the good leaf of `test_certificates()`.
  std::optional<FakeServerCertificate> certificate;
  // The answered "Sec-WebSocket-Protocol"; none answers without the header.
  std::optional<std::string> subprotocol = std::string("wamp");
  FakeHandshake handshake = FakeHandshake::Complete;
  FakeTlsSettings tls;
};

// A stand-in for the League client's local API: HTTPS and WSS (WAMP) on one ephemeral loopback
// port, served from its own thread. Routes are method + path → answer (unknown ones answer 404);
// frames are sent, in order, to the open WebSocket (or to the next one that opens).
class FakeLeagueClient {
 public:
  explicit FakeLeagueClient(FakeLeagueClientOptions options = {});
  ~FakeLeagueClient();
  FakeLeagueClient(const FakeLeagueClient&) = delete;
  FakeLeagueClient& operator=(const FakeLeagueClient&) = delete;

  std::uint16_t port() const;

  void set_route(std::string method, std::string path, FakeRoute route);
  void set_route(std::string method, std::string path, FakeRoute route, FakeDelivery delivery);
  void set_json_route(std::string path, std::string body, unsigned status = 200);
  // Answers in turn, one per request; the last answer then stays (a client whose state changes,
  // or a read that fails first and then recovers).
  void set_route_sequence(std::string method, std::string path, std::vector<FakeRoute> answers);
  void clear_routes();

  void push_frames(std::vector<FakeFrame> frames);
  // Called on the fake's thread just before each frame is written (for latency measurements).
  void on_frame_written(std::function<void()> hook);
  // Closes every open connection at once, without a close frame or a TLS close.
  void drop_connections();
  // Freezes the fake as a `Freeze` frame does, at once (zero: for good); `thaw` ends it early.
  // Connections held during the freeze stay silent; only new ones are answered again.
  void freeze(std::chrono::milliseconds for_how_long = std::chrono::milliseconds{0});
  void thaw();
  bool frozen() const;
  // Hangs for good once a WebSocket has opened: from then on connections still get their TLS
  // handshake and their requests are read, but nothing is answered, and the WebSocket is held as
  // a freeze holds it (no frames, no pongs, nothing read, the connection open).
  void hang_once_websocket_opens();

  std::vector<FakeRequest> requests() const;
  std::vector<FakeRequest> websocket_upgrades() const;
  std::vector<std::string> websocket_messages() const;  // text messages the client sent
  std::size_t pongs_received() const;
  std::size_t pings_received() const;  // the client's keep-alive pings, answered or not
  std::size_t close_replies_received() const;  // answers to the fake's own close frames
  std::size_t websockets_opened() const;
  std::size_t websockets_ended() const;  // the client closed or dropped its end

  // Waits until the client has sent at least `count` text messages over WebSockets.
  bool wait_for_websocket_messages(std::size_t count, std::chrono::milliseconds limit) const;
  // Waits until the current WebSocket has ended (closed, dropped or failed).
  bool wait_for_websocket_end(std::chrono::milliseconds limit) const;
  // Waits until the predicate over the fake's state holds.
  bool wait_until(const std::function<bool()>& predicate, std::chrono::milliseconds limit) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace lark::fakes
