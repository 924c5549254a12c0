/*
 * Loads the fake's certificate into the TLS context, binds a loopback acceptor, and runs an accept
 * loop on its own thread that spawns `serve` for each connection. Calls go in order:
 * use_certificate, start, stop, then close.
 */
#include "fakes/tls_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "fakes/test_certificates.hpp"

namespace lark::fakes {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

void FakeTlsServer::use_certificate(const std::optional<FakeServerCertificate>& certificate) {
  FakeServerCertificate chosen;
  if (certificate) {
    chosen = *certificate;
  } else {
    const auto& certs = test_certificates();
    chosen = {certs.good_leaf.certificate, certs.good_leaf.key};
  }
  tls.use_certificate_chain_file(chosen.certificate.string());
  tls.use_private_key_file(chosen.key.string(), asio::ssl::context::pem);
}

void FakeTlsServer::start(std::uint16_t port_wanted, Connection serve) {
  acceptor = std::make_unique<tcp::acceptor>(
      *ioc, tcp::endpoint(asio::ip::address_v4::loopback(), port_wanted));
  // Read back from the acceptor because a wanted port of 0 binds an ephemeral one.
  port = acceptor->local_endpoint().port();
  asio::co_spawn(*ioc, accept_loop(std::move(serve)), asio::detached);
  // The accept loop is spawned before `run`, so the io_context has work and does not return at
  // once.
  thread = std::thread([this] { ioc->run(); });
}

void FakeTlsServer::stop() {
  if (ioc) ioc->stop();
  if (thread.joinable()) thread.join();
}

void FakeTlsServer::close() {
  // The acceptor goes first, while the io_context it was built on still exists.
  acceptor.reset();
  ioc.reset();
}

asio::awaitable<void> FakeTlsServer::accept_loop(Connection serve) {
  while (true) {
    boost::system::error_code ec;
    tcp::socket socket =
        co_await acceptor->async_accept(asio::redirect_error(asio::use_awaitable, ec));
    // Any accept error ends the loop for good; nothing restarts it.
    if (ec) co_return;
    asio::co_spawn(*ioc, serve(std::move(socket)), asio::detached);
  }
}

}  // namespace lark::fakes
