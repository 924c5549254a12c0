/*
 * Serves a scripted HTTPS API on loopback. Each accepted socket is wrapped in its own TLS stream
 * and handed to a coroutine that reads requests one after another, records each one, and answers
 * from a route table keyed by the exact request target. Tests set routes and read the log from
 * their own thread while the coroutines run on the server's thread, so the route map and the log
 * share one mutex.
 */
#include "fakes/fake_live_game.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <map>
#include <mutex>

#include "fakes/tls_server.hpp"

namespace lark::fakes {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Shared by the public methods and every serving coroutine; `routes` and `requests` are touched
// only while `mutex` is held.
struct FakeLiveGame::Impl : FakeTlsServer {
  mutable std::mutex mutex;
  std::map<std::string, FakeLiveRoute> routes;
  std::vector<FakeRequest> requests;

  asio::awaitable<void> serve(std::shared_ptr<TlsStream> stream) {
    boost::system::error_code ec;
    co_await stream->async_handshake(asio::ssl::stream_base::server,
                                     asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    // The buffer lives outside the loop so that bytes read past one request are kept for the next
    // request on the same connection.
    beast::flat_buffer buffer;
    while (true) {
      http::request<http::string_body> request;
      co_await http::async_read(*stream, buffer, request,
                                asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      FakeRequest logged;
      logged.method = std::string(request.method_string());
      logged.target = std::string(request.target());
      // Headers are copied in the order they arrived, and duplicates are kept.
      for (const auto& field : request) {
        logged.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      logged.body = request.body();
      // Without a matching route, the answer is a 404 with this JSON body.
      FakeLiveRoute route{404, "{\"errorCode\":\"RESOURCE_NOT_FOUND\"}"};
      {
        std::lock_guard lock(mutex);
        requests.push_back(logged);
        // The lookup uses the whole target including its query, so "/a?x=1" does not match a route
        // set for "/a".
        auto it = routes.find(logged.target);
        if (it != routes.end()) route = it->second;
      }
      if (route.delay.count() > 0) {
        asio::steady_timer timer(*ioc, route.delay);
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      }
      // Raw bytes go out unframed, and shutting down both directions right after lets the client
      // see the connection end, so a partial answer stays cut off.
      if (route.raw) {
        co_await asio::async_write(*stream, asio::buffer(*route.raw),
                                   asio::redirect_error(asio::use_awaitable, ec));
        beast::get_lowest_layer(*stream).socket().shutdown(tcp::socket::shutdown_both, ec);
        co_return;
      }
      // The status number is cast without a check, and the answer reuses the request's HTTP
      // version.
      http::response<http::string_body> response{static_cast<http::status>(route.status),
                                                 request.version()};
      if (!route.body.empty()) response.set(http::field::content_type, "application/json");
      response.body() = route.body;
      response.keep_alive(request.keep_alive());
      // Sets Content-Length from the body, so an empty body announces 0.
      response.prepare_payload();
      co_await http::async_write(*stream, response, asio::redirect_error(asio::use_awaitable, ec));
      // The connection is served until a write fails or the client did not ask to keep it alive.
      if (ec || !request.keep_alive()) co_return;
    }
  }
};

FakeLiveGame::FakeLiveGame(FakeLiveGameOptions options) : impl_(std::make_shared<Impl>()) {
  impl_->use_certificate(options.certificate);
  // Each socket gets its own TLS stream built on the server's shared TLS context.
  impl_->start(options.port, [impl = impl_.get()](tcp::socket socket) {
    return impl->serve(std::make_shared<TlsStream>(std::move(socket), impl->tls));
  });
}

FakeLiveGame::~FakeLiveGame() {
  impl_->stop();
  impl_->close();
}

std::uint16_t FakeLiveGame::port() const {
  return impl_->port;
}

std::string FakeLiveGame::base_address() const {
  return "https://127.0.0.1:" + std::to_string(impl_->port);
}

void FakeLiveGame::set_route(std::string target, FakeLiveRoute route) {
  std::lock_guard lock(impl_->mutex);
  // A later call for the same target replaces the earlier route.
  impl_->routes[std::move(target)] = std::move(route);
}

std::vector<FakeRequest> FakeLiveGame::requests() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy, so a test can inspect it while the server keeps appending.
  return impl_->requests;
}

}  // namespace lark::fakes
