/*
 * Copies each X.509 certificate from the Windows ROOT system store into the OpenSSL context's
 * certificate store, so OpenSSL's own chain check can use the system's roots.
 */
#include <windows.h>
#include <wincrypt.h>

#include <openssl/x509.h>

#include "facilities/system_roots.hpp"

namespace lark::facilities {

std::optional<std::string> load_system_roots(SSL_CTX* ctx) {
  HCERTSTORE system = ::CertOpenSystemStoreW(0, L"ROOT");
  if (system == nullptr) return "cannot open the system's trusted certificates";
  X509_STORE* store = SSL_CTX_get_cert_store(ctx);
  int added = 0;
  for (PCCERT_CONTEXT cert = ::CertEnumCertificatesInStore(system, nullptr); cert != nullptr;
       cert = ::CertEnumCertificatesInStore(system, cert)) {
    if (cert->dwCertEncodingType != X509_ASN_ENCODING) continue;
    const unsigned char* der = cert->pbCertEncoded;
    // d2i_X509 advances the pointer it is given, which is why it gets a copy in der.
    X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded));
    if (x509 == nullptr) continue;  // one unreadable root does not spoil the others
    // The store keeps its own reference, so this copy is freed either way.
    if (X509_STORE_add_cert(store, x509) == 1) ++added;
    X509_free(x509);
  }
  ::CertCloseStore(system, 0);
  // An open store that gave no usable certificate still counts as a failure.
  if (added == 0) return "the system has no trusted certificates";
  return std::nullopt;
}

}  // namespace lark::facilities
