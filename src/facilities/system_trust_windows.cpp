/*
 * Hands the server certificate check of an OpenSSL context to Windows. use_system_trust installs
 * verify_with_windows as the context's verify callback. During each handshake the callback first
 * checks the connection's host name or IP address with OpenSSL, then copies the leaf and the
 * intermediates the server sent into Windows certificate objects. Windows builds a chain for TLS
 * server use and applies its SSL policy to it, and any Windows error is mapped to an X509 verify
 * code. The deleter types let the Windows and OpenSSL objects be freed on every return path.
 */
#include <windows.h>
#include <wincrypt.h>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

#include "facilities/system_trust.hpp"

namespace lark::facilities {
namespace {

struct StoreCloser {
  void operator()(void* store) const { ::CertCloseStore(store, 0); }
};
struct CertFreer {
  void operator()(const CERT_CONTEXT* cert) const { ::CertFreeCertificateContext(cert); }
};
struct ChainFreer {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { ::CertFreeCertificateChain(chain); }
};
struct OpensslFreer {
  void operator()(char* text) const { OPENSSL_free(text); }
};

// Encodes to DER in two passes: the first call only measures, and the second writes and advances
// the cursor. Any failure gives an empty result, which callers treat as unusable.
std::vector<unsigned char> der_of(X509* cert) {
  const int size = i2d_X509(cert, nullptr);
  if (size <= 0) return {};
  std::vector<unsigned char> out(static_cast<std::size_t>(size));
  unsigned char* cursor = out.data();
  if (i2d_X509(cert, &cursor) != size) return {};
  return out;
}

// Each byte becomes one wide character, which holds for ASCII host names.
std::wstring wide_ascii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Records the error on the verify context and returns 0, the callback's value for reject.
int fail(X509_STORE_CTX* store_ctx, int error) {
  X509_STORE_CTX_set_error(store_ctx, error);
  return 0;
}

// Maps the Windows policy errors that have an OpenSSL counterpart. An untrusted root and a broken
// chain both become a missing local issuer; anything else becomes a rejected certificate.
int error_for(DWORD windows_error) {
  switch (windows_error) {
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH): return X509_V_ERR_HOSTNAME_MISMATCH;
    case static_cast<DWORD>(CERT_E_EXPIRED): return X509_V_ERR_CERT_HAS_EXPIRED;
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_CHAINING): return X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY;
    case static_cast<DWORD>(CERT_E_WRONG_USAGE): return X509_V_ERR_INVALID_PURPOSE;
    case static_cast<DWORD>(CRYPT_E_REVOKED): return X509_V_ERR_CERT_REVOKED;
    default: return X509_V_ERR_CERT_REJECTED;
  }
}

// Replaces OpenSSL's own chain check: the server's chain goes to Windows, which builds it up to a
// root of its store (fetching a missing root or intermediate the way it does for the system) and
// checks it for a TLS server of this name. The name is also checked by OpenSSL, so that both
// agree on what was asked for.
int verify_with_windows(X509_STORE_CTX* store_ctx, void*) {
  X509* leaf = X509_STORE_CTX_get0_cert(store_ctx);
  auto* ssl = static_cast<SSL*>(
      X509_STORE_CTX_get_ex_data(store_ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
  if (leaf == nullptr || ssl == nullptr) return fail(store_ctx, X509_V_ERR_UNSPECIFIED);

  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // Only the first configured host is used, and a host name is checked in place of an IP address
  // when both are set.
  const char* host = X509_VERIFY_PARAM_get0_host(param, 0);
  // The get1 call returns an allocated copy, which OpensslFreer releases.
  std::unique_ptr<char, OpensslFreer> ip(X509_VERIFY_PARAM_get1_ip_asc(param));
  if (host != nullptr) {
    if (X509_check_host(leaf, host, 0, X509_VERIFY_PARAM_get_hostflags(param), nullptr) != 1) {
      return fail(store_ctx, X509_V_ERR_HOSTNAME_MISMATCH);
    }
  } else if (ip) {
    if (X509_check_ip_asc(leaf, ip.get(), 0) != 1) return fail(store_ctx, X509_V_ERR_IP_ADDRESS_MISMATCH);
  } else {
    // A connection that names no server cannot be checked against one.
    return fail(store_ctx, X509_V_ERR_HOSTNAME_MISMATCH);
  }

  const auto leaf_der = der_of(leaf);
  if (leaf_der.empty()) return fail(store_ctx, X509_V_ERR_UNSPECIFIED);
  // The leaf becomes a Windows certificate context, and the new empty memory store receives the
  // rest of the server's chain.
  std::unique_ptr<const CERT_CONTEXT, CertFreer> leaf_cert(::CertCreateCertificateContext(
      X509_ASN_ENCODING, leaf_der.data(), static_cast<DWORD>(leaf_der.size())));
  std::unique_ptr<void, StoreCloser> sent(
      ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  if (!leaf_cert || !sent) return fail(store_ctx, X509_V_ERR_OUT_OF_MEM);
  // The intermediates the server sent, as Windows' extra store for building the chain.
  if (STACK_OF(X509)* chain = X509_STORE_CTX_get0_untrusted(store_ctx)) {
    for (int i = 0; i < sk_X509_num(chain); ++i) {
      const auto der = der_of(sk_X509_value(chain, i));
      // An intermediate that cannot be encoded is skipped instead of failing the check; chain
      // building below decides whether the chain is complete.
      if (der.empty()) continue;
      ::CertAddEncodedCertificateToStore(sent.get(), X509_ASN_ENCODING, der.data(),
                                         static_cast<DWORD>(der.size()),
                                         CERT_STORE_ADD_USE_EXISTING, nullptr);
    }
  }

  // Asks for chains valid for TLS server authentication. AND with this single usage means the
  // chain must allow that one usage.
  char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {server_auth};
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof(chain_para);
  chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
  chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT raw_chain = nullptr;
  // A null engine selects the default chain engine, and the memory store is the extra place it
  // looks for issuers.
  if (!::CertGetCertificateChain(nullptr, leaf_cert.get(), nullptr, sent.get(), &chain_para, 0,
                                 nullptr, &raw_chain)) {
    return fail(store_ctx, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
  }
  std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer> built(raw_chain);

  // Windows checks a DNS name itself; an address was checked above.
  std::wstring server = host != nullptr ? wide_ascii(host) : std::wstring();
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl_para{};
  ssl_para.cbSize = sizeof(ssl_para);
  ssl_para.dwAuthType = AUTHTYPE_SERVER;
  // A null server name makes the SSL policy skip its name check; this is the IP address case,
  // already checked by OpenSSL above.
  ssl_para.pwszServerName = host != nullptr ? server.data() : nullptr;
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof(policy);
  policy.pvExtraPolicyPara = &ssl_para;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof(status);
  // This call fails only when the policy cannot be evaluated at all; the chain's actual verdict is
  // in status.dwError.
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, built.get(), &policy, &status)) {
    return fail(store_ctx, X509_V_ERR_UNSPECIFIED);
  }
  if (status.dwError != 0) return fail(store_ctx, error_for(status.dwError));
  // Clearing the error marks the chain as accepted, and returning 1 lets the handshake continue.
  X509_STORE_CTX_set_error(store_ctx, X509_V_OK);
  return 1;
}

}  // namespace

// Replaces OpenSSL's whole chain verification for each connection made from this context, so the
// roots in the context's own store are not consulted. It always reports success.
std::optional<std::string> use_system_trust(SSL_CTX* ctx) {
  SSL_CTX_set_cert_verify_callback(ctx, verify_with_windows, nullptr);
  return std::nullopt;
}

}  // namespace lark::facilities
