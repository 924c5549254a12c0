#include "fakes/fake_live_game.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <map>
#include <mutex>
#include <thread>

#include "fakes/test_certificates.hpp"

namespace lark::fakes {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

struct FakeLiveGame::Impl {
  std::optional<asio::io_context> ioc{std::in_place};
  asio::ssl::context tls{asio::ssl::context::tls_server};
  std::unique_ptr<tcp::acceptor> acceptor;
  std::uint16_t port = 0;
  std::thread thread;

  mutable std::mutex mutex;
  std::map<std::string, FakeLiveRoute> routes;
  std::vector<FakeRequest> requests;

  asio::awaitable<void> accept_loop() {
    while (true) {
      boost::system::error_code ec;
      tcp::socket socket =
          co_await acceptor->async_accept(asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      asio::co_spawn(*ioc, serve(std::make_shared<TlsStream>(std::move(socket), tls)),
                     asio::detached);
    }
  }

  asio::awaitable<void> serve(std::shared_ptr<TlsStream> stream) {
    boost::system::error_code ec;
    co_await stream->async_handshake(asio::ssl::stream_base::server,
                                     asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    beast::flat_buffer buffer;
    while (true) {
      http::request<http::string_body> request;
      co_await http::async_read(*stream, buffer, request,
                                asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      FakeRequest logged;
      logged.method = std::string(request.method_string());
      logged.target = std::string(request.target());
      for (const auto& field : request) {
        logged.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      logged.body = request.body();
      FakeLiveRoute route{404, "{\"errorCode\":\"RESOURCE_NOT_FOUND\"}"};
      {
        std::lock_guard lock(mutex);
        requests.push_back(logged);
        auto it = routes.find(logged.target);
        if (it != routes.end()) route = it->second;
      }
      if (route.delay.count() > 0) {
        asio::steady_timer timer(*ioc, route.delay);
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      }
      if (route.raw) {
        co_await asio::async_write(*stream, asio::buffer(*route.raw),
                                   asio::redirect_error(asio::use_awaitable, ec));
        beast::get_lowest_layer(*stream).socket().shutdown(tcp::socket::shutdown_both, ec);
        co_return;
      }
      http::response<http::string_body> response{static_cast<http::status>(route.status),
                                                 request.version()};
      if (!route.body.empty()) response.set(http::field::content_type, "application/json");
      response.body() = route.body;
      response.keep_alive(request.keep_alive());
      response.prepare_payload();
      co_await http::async_write(*stream, response, asio::redirect_error(asio::use_awaitable, ec));
      if (ec || !request.keep_alive()) co_return;
    }
  }
};

FakeLiveGame::FakeLiveGame(FakeLiveGameOptions options) : impl_(std::make_shared<Impl>()) {
  FakeServerCertificate certificate;
  if (options.certificate) {
    certificate = *options.certificate;
  } else {
    const auto& certs = test_certificates();
    certificate = {certs.good_leaf.certificate, certs.good_leaf.key};
  }
  impl_->tls.use_certificate_chain_file(certificate.certificate.string());
  impl_->tls.use_private_key_file(certificate.key.string(), asio::ssl::context::pem);
  impl_->acceptor = std::make_unique<tcp::acceptor>(
      *impl_->ioc, tcp::endpoint(asio::ip::address_v4::loopback(), options.port));
  impl_->port = impl_->acceptor->local_endpoint().port();
  asio::co_spawn(*impl_->ioc, impl_->accept_loop(), asio::detached);
  impl_->thread = std::thread([impl = impl_.get()] { impl->ioc->run(); });
}

FakeLiveGame::~FakeLiveGame() {
  impl_->ioc->stop();
  impl_->thread.join();
  impl_->acceptor.reset();
  impl_->ioc.reset();
}

std::uint16_t FakeLiveGame::port() const {
  return impl_->port;
}

std::string FakeLiveGame::base_address() const {
  return "https://127.0.0.1:" + std::to_string(impl_->port);
}

void FakeLiveGame::set_route(std::string target, FakeLiveRoute route) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[std::move(target)] = std::move(route);
}

std::vector<FakeRequest> FakeLiveGame::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace lark::fakes
