#pragma once
// The TLS server core the fakes share: a TLS context holding the fake's certificate, an acceptor
// on loopback, and one thread that runs the io_context and hands every accepted connection over.
// A fake's state derives from it and uses `ioc`, `tls` and `port` directly.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "fakes/fake_league_client.hpp"

namespace lark::fakes {

struct FakeTlsServer {
  using Connection = std::function<boost::asio::awaitable<void>(boost::asio::ip::tcp::socket)>;

  // Loads the certificate chain and key; none: the good leaf of `test_certificates()`.
  void use_certificate(const std::optional<FakeServerCertificate>& certificate);
  // Binds 127.0.0.1:`port_wanted` (0: an ephemeral port; throws when it cannot be bound), then
  // accepts on the server's thread, each connection served by `serve`.
  void start(std::uint16_t port_wanted, Connection serve);
  // Stops the io_context and joins the thread; the pending connections stay until `close`.
  void stop();
  // Destroys the acceptor, then the io_context with the connections still pending on it.
  void close();

  std::optional<boost::asio::io_context> ioc{std::in_place};
  boost::asio::ssl::context tls{boost::asio::ssl::context::tls_server};
  std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
  std::uint16_t port = 0;
  std::thread thread;

 private:
  boost::asio::awaitable<void> accept_loop(Connection serve);
};

}  // namespace lark::fakes
