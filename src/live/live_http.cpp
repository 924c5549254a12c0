/*
 * Performs one HTTPS GET against the live-game API and reports how far it got. `live_get` makes a
 * fresh strand and awaits `get_on_strand` run on it. That coroutine connects to the IPv4 address,
 * completes the TLS handshake with the client's shared configuration and writes the request. It
 * then reads the header before the body, so a non-2xx status is reported without reading its body.
 * Every failure before the status is known leaves the answer as NoAnswer.
 */
#include "live/live_http.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace lark::live {
namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// A body larger than this makes the read fail instead of growing without bound.
constexpr std::uint64_t kBodyLimit = 16ull * 1024 * 1024;

asio::awaitable<LiveHttpAnswer> get_on_strand(const LiveHttpClient& client, std::string target) {
  using Outcome = LiveHttpAnswer::Outcome;
  LiveHttpAnswer answer;
  boost::system::error_code ec;
  const auto address = asio::ip::make_address_v4(client.address, ec);
  // An address that is not a dotted IPv4 literal, or a missing TLS configuration, gives NoAnswer
  // without touching the network.
  if (ec || !client.tls) co_return answer;

  // Version 11 is HTTP/1.1.
  http::request<http::empty_body> request{http::verb::get, target, 11};
  request.set(http::field::host, client.address + ":" + std::to_string(client.port));

  auto executor = co_await asio::this_coro::executor;
  // The stream is local, so the connection closes when the coroutine returns on any path.
  beast::ssl_stream<beast::tcp_stream> stream(executor, client.tls->native());
  // One deadline from connecting until the body has been read.
  beast::get_lowest_layer(stream).expires_after(client.request_timeout);

  co_await beast::get_lowest_layer(stream).async_connect(
      asio::ip::tcp::endpoint(address, client.port), asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return answer;
  co_await stream.async_handshake(asio::ssl::stream_base::client,
                                  asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return answer;
  co_await http::async_write(stream, request, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return answer;

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(kBodyLimit);
  // Only the header is read first, so the status can be judged before the body is read.
  co_await http::async_read_header(stream, buffer, parser,
                                   asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return answer;

  answer.status = parser.get().result_int();
  // Any status outside 200–299 is kept in `status` and reported as NotSuccess, with the body left
  // unread.
  if (answer.status < 200 || answer.status > 299) {
    answer.outcome = Outcome::NotSuccess;
    co_return answer;
  }
  // The parser can already be done after the header, for example with Content-Length 0, and then
  // the body is empty.
  if (!parser.is_done()) {
    co_await http::async_read(stream, buffer, parser,
                              asio::redirect_error(asio::use_awaitable, ec));
    // Past this point the status is known, so a failure here, including the shared deadline
    // expiring, is BodyUnreadable rather than NoAnswer.
    if (ec) {
      answer.outcome = Outcome::BodyUnreadable;
      co_return answer;
    }
  }
  answer.outcome = Outcome::Body;
  answer.body = std::move(parser.get().body());
  co_return answer;
}

}  // namespace

asio::awaitable<LiveHttpAnswer> live_get(const LiveHttpClient& client, std::string target) {
  // One strand per request: the deadline timer's handler and the stream's completions never run
  // on two pool threads at once.
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  // `client` is held by reference across the spawned coroutine, so it must outlive this awaited
  // call.
  co_return co_await asio::co_spawn(strand, get_on_strand(client, std::move(target)),
                                    asio::use_awaitable);
}

}  // namespace lark::live
