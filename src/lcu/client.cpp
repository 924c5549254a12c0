#include "lcu/client.hpp"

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

#include "lcu/allow_list.hpp"
#include "lcu/basic_auth.hpp"
#include "lcu/json_body.hpp"

namespace lark::lcu {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Far above Beast's defaults (8 KiB of header, 1 MiB of body): the client's records can be large.
constexpr std::uint64_t kBodyLimit = 64ull * 1024 * 1024;
constexpr std::uint32_t kHeaderLimit = 256 * 1024;

http::verb to_verb(LcuMethod method) {
  switch (method) {
    case LcuMethod::GET:
      return http::verb::get;
    case LcuMethod::POST:
      return http::verb::post;
    case LcuMethod::PUT:
      return http::verb::put;
    case LcuMethod::Delete:
      return http::verb::delete_;
  }
  return http::verb::get;
}

std::string transport_error(std::string_view step, const boost::system::error_code& ec) {
  std::string text(step);
  text += ": ";
  text += ec == beast::error::timeout ? std::string("time limit reached") : ec.message();
  return text;
}

// A failure while waiting for the answer: the request went out, so a time-out there means the
// client took it and did not answer, which callers may treat apart from a broken connection.
LcuError receive_error(const boost::system::error_code& ec) {
  std::string text = transport_error("receive", ec);
  if (ec == beast::error::timeout) return LcuError::http_unanswered(std::move(text));
  return LcuError::http(std::move(text));
}

}  // namespace

LcuResult<LcuClient> build_lcu_client(const LcuCredentials& credentials,
                                      std::string_view trusted_pem) {
  auto tls = lcu_tls_config(true, trusted_pem);
  if (!tls) return tls.take_error();
  LcuClient client;
  client.base_address = "https://127.0.0.1:" + std::to_string(credentials.port);
  client.authorization = lcu_basic_auth(credentials.password);
  client.port = credentials.port;
  client.tls = std::move(tls.value());
  return client;
}

namespace {

using RequestResult = LcuResult<std::optional<nlohmann::json>>;

// Runs on the request's own strand (see lcu_request); always gives a result, the optional only
// makes it default-constructible for co_spawn.
asio::awaitable<std::optional<RequestResult>> request_on_strand(const LcuClient& client,
                                                                LcuMethod method,
                                                                std::string path,
                                                                std::optional<nlohmann::json> body) {
  using Result = RequestResult;
  if (!lcu_endpoint_allowed(method, path)) co_return LcuError::not_allowed(method, path);
  if (!client.tls) co_return LcuError::http("the client has no TLS configuration");

  // Build the request before any input or output: the path goes out unchanged.
  http::request<http::string_body> request{to_verb(method), path, 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(client.port));
  request.set(http::field::authorization, client.authorization);
  request.set(http::field::accept, "application/json");
  if (body) {
    request.set(http::field::content_type, "application/json");
    request.body() = body->dump();
  }
  request.keep_alive(false);
  request.prepare_payload();

  auto executor = co_await asio::this_coro::executor;
  beast::ssl_stream<beast::tcp_stream> stream(executor, client.tls->native());
  // One absolute deadline across connect, handshake, write and read.
  beast::get_lowest_layer(stream).expires_after(client.request_timeout);
  boost::system::error_code ec;

  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), client.port);
  co_await beast::get_lowest_layer(stream).async_connect(
      endpoint, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return LcuError::http(transport_error("connect", ec));

  co_await stream.async_handshake(asio::ssl::stream_base::client,
                                  asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return LcuError::http(transport_error("TLS handshake", ec));

  co_await http::async_write(stream, request, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return LcuError::http(transport_error("send", ec));

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.header_limit(kHeaderLimit);
  parser.body_limit(kBodyLimit);
  co_await http::async_read_header(stream, buffer, parser,
                                   asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return receive_error(ec);

  const unsigned status = parser.get().result_int();
  if (status == 404) co_return Result(std::optional<nlohmann::json>());
  if (status < 200 || status > 299) {
    co_return LcuError::status_code(path, static_cast<std::uint16_t>(status));
  }
  if (!parser.is_done()) {
    co_await http::async_read(stream, buffer, parser,
                              asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return receive_error(ec);
  }
  auto value = read_json_body(parser.get().body());
  if (!value) co_return value.take_error();
  co_return Result(std::optional<nlohmann::json>(std::move(value.value())));
}

}  // namespace

asio::awaitable<LcuResult<std::optional<nlohmann::json>>> lcu_request(
    const LcuClient& client, LcuMethod method, std::string path,
    std::optional<nlohmann::json> body) {
  // The stream's deadline timer closes the socket from its own handler; on a pool of several
  // threads that handler and a read's completion could otherwise run at the same time.
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  auto result = co_await asio::co_spawn(
      strand, request_on_strand(client, method, std::move(path), std::move(body)),
      asio::use_awaitable);
  co_return std::move(*result);
}

}  // namespace lark::lcu
