#pragma once
#include <memory>
#include <string_view>

#include "lcu/error.hpp"
#include "lcu/league_root.hpp"

namespace boost::asio::ssl {
class context;
}

namespace lark::lcu {

// A TLS client configuration for the League client's local API: TLS 1.2 and 1.3 with a fixed set
// of suites and groups, the given PEM roots as the only trust (never the system store), the peer
// verified as the IP address 127.0.0.1, and optionally the single ALPN protocol "http/1.1".
// Immutable once made; share it freely between connections.
class LcuTlsConfig {
 public:
  ~LcuTlsConfig();
  LcuTlsConfig(const LcuTlsConfig&) = delete;
  LcuTlsConfig& operator=(const LcuTlsConfig&) = delete;

  bool offers_alpn() const { return offers_alpn_; }
  // For our own connectors, which need the native context to open TLS streams.
  boost::asio::ssl::context& native() const { return *context_; }

 private:
  LcuTlsConfig(std::unique_ptr<boost::asio::ssl::context> context, bool offers_alpn);
  friend LcuResult<std::shared_ptr<const LcuTlsConfig>> lcu_tls_config(bool, std::string_view);

  std::unique_ptr<boost::asio::ssl::context> context_;
  bool offers_alpn_;
};

// Tests pass their own root; the shipped program always uses the built-in League root.
LcuResult<std::shared_ptr<const LcuTlsConfig>> lcu_tls_config(
    bool offer_alpn, std::string_view trusted_pem = league_root_pem());

}  // namespace lark::lcu
