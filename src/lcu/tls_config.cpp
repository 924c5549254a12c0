#include "lcu/tls_config.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <optional>
#include <string>

namespace lark::lcu {
namespace {

// TLS 1.3 suites are set apart from the TLS 1.2 list, because OpenSSL takes them through a
// separate call.
constexpr const char* kTls13Suites =
    "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";
// TLS 1.2 is limited to ECDHE key exchange with AEAD ciphers, for either ECDSA or RSA server
// certificates.
constexpr const char* kTls12Suites =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-CHACHA20-POLY1305:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* kGroups = "X25519:P-256:P-384";
constexpr const char* kLoopback = "127.0.0.1";
// ALPN wire format: each protocol name is preceded by its length byte, and 8 is the length of
// "http/1.1".
constexpr unsigned char kAlpnHttp11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

// The OpenSSL error queue's latest entry as text (and the queue emptied).
std::string openssl_error(std::string_view what) {
  std::string text(what);
  // Only the latest entry is named; if the queue is empty, the text is just `what`.
  const unsigned long code = ERR_peek_last_error();
  if (code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += ": ";
    text += buffer;
  }
  // Emptying the queue keeps stale entries out of the next call's message.
  ERR_clear_error();
  return text;
}

// Adds every certificate section of the PEM text to the store; nothing else is ever trusted.
std::optional<std::string> add_roots(X509_STORE* store, std::string_view pem) {
  // The BIO reads the PEM text in place, and the unique_ptr frees it on every return path.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), int(pem.size())),
                                                &BIO_free);
  if (!bio) return openssl_error("cannot read the trusted roots");
  int added = 0;
  // Clearing here means the error checked after a failed read comes from that read, not from an
  // earlier step.
  ERR_clear_error();
  while (true) {
    X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (cert == nullptr) {
      const unsigned long code = ERR_peek_last_error();
      // "No start line" means no further BEGIN section is left, which is the normal end. Any other
      // read failure, such as a damaged section, rejects the whole text. For example, two
      // certificates give two reads, a third read that hits this case, and `added` == 2.
      if (ERR_GET_LIB(code) == ERR_LIB_PEM && ERR_GET_REASON(code) == PEM_R_NO_START_LINE) {
        ERR_clear_error();  // the end of the text
        break;
      }
      return openssl_error("cannot read a trusted root certificate");
    }
    const int ok = X509_STORE_add_cert(store, cert);
    // The store holds its own reference to the certificate, so the local one is released whether
    // or not the add succeeded.
    X509_free(cert);
    if (ok != 1) return openssl_error("cannot trust a root certificate");
    ++added;
  }
  // Empty text, or text with no certificate section, ends at the first read, so a configuration is
  // never made with an empty store.
  if (added == 0) return std::string("no trusted root certificate");
  return std::nullopt;
}

}  // namespace

LcuTlsConfig::LcuTlsConfig(std::unique_ptr<boost::asio::ssl::context> context, bool offers_alpn)
    : context_(std::move(context)), offers_alpn_(offers_alpn) {}

LcuTlsConfig::~LcuTlsConfig() = default;

LcuResult<std::shared_ptr<const LcuTlsConfig>> lcu_tls_config(bool offer_alpn,
                                                              std::string_view trusted_pem) {
  std::unique_ptr<boost::asio::ssl::context> context;
  try {
    // Boost reports a failed context creation by throwing; it is caught and returned as an error.
    context = std::make_unique<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
  } catch (const std::exception& e) {
    return LcuError::tls(std::string("cannot make a TLS context: ") + e.what());
  }
  SSL_CTX* ctx = context->native_handle();
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) != 1) {
    return LcuError::tls(openssl_error("cannot set the TLS versions"));
  }
  if (SSL_CTX_set_ciphersuites(ctx, kTls13Suites) != 1 ||
      SSL_CTX_set_cipher_list(ctx, kTls12Suites) != 1) {
    return LcuError::tls(openssl_error("cannot set the cipher suites"));
  }
  if (SSL_CTX_set1_groups_list(ctx, kGroups) != 1) {
    return LcuError::tls(openssl_error("cannot set the key-exchange groups"));
  }
  // A fresh context has an empty store: the system's roots are never loaded.
  if (auto failure = add_roots(SSL_CTX_get_cert_store(ctx), trusted_pem)) {
    return LcuError::tls(std::move(*failure));
  }
  // With no callback, the handshake fails unless the chain leads to a root added above.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // The local API is reached by its address: the certificate must name it as an IP address.
  if (X509_VERIFY_PARAM_set1_ip_asc(SSL_CTX_get0_param(ctx), kLoopback) != 1) {
    return LcuError::tls(openssl_error("cannot set the server address to verify"));
  }
  // Unlike the other calls here, SSL_CTX_set_alpn_protos returns 0 on success.
  if (offer_alpn && SSL_CTX_set_alpn_protos(ctx, kAlpnHttp11, sizeof kAlpnHttp11) != 0) {
    return LcuError::tls(openssl_error("cannot set the ALPN protocol"));
  }
  // The constructor is private, so make_shared cannot reach it.
  return std::shared_ptr<const LcuTlsConfig>(new LcuTlsConfig(std::move(context), offer_alpn));
}

}  // namespace lark::lcu
