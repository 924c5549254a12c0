#include "fakes/test_certificates.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "fakes/temp_folder.hpp"

namespace lark::fakes {
namespace {

namespace fs = std::filesystem;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what) {
  // Every OpenSSL step reports through this, so any failure becomes one runtime_error naming the
  // step.
  if (!ok) throw std::runtime_error(std::string("cannot make the test certificates: ") + what);
}

Key new_key() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
  check(key != nullptr, "P-256 key");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names both issuer and subject, which the "hash" and "keyid:always" values need to
  // find the keys their identifiers are derived from.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> ext(
      X509V3_EXT_conf_nid(nullptr, &ctx, nid, value), &X509_EXTENSION_free);
  // Appending at -1 puts the extension last; a value OpenSSL cannot parse fails here, named by
  // that value.
  check(ext && X509_add_ext(cert, ext.get(), -1) == 1, value);
}

struct Extension {
  int nid;
  const char* value;
};

// A version 3 certificate for `common_name`, valid from `from_days` to `to_days` days from now,
// signed by `issuer` (itself when null) with `signer`.
Cert make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* signer,
                      long from_days, long to_days, std::initializer_list<Extension> extensions) {
  Cert cert(X509_new(), &X509_free);
  // X509 version numbers count from zero, so 2 means version 3, which extensions require.
  check(cert && X509_set_version(cert.get(), 2) == 1, "certificate");
  unsigned char serial[16];
  check(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // Clearing the top bit keeps the 128-bit serial below 2^127, so its DER encoding needs no extra
  // leading zero byte.
  serial[0] &= 0x7f;
  std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_bin2bn(serial, sizeof serial, nullptr), &BN_free);
  check(bn && BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())), "serial");
  X509_NAME* name = X509_get_subject_name(cert.get());
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                                   0) == 1,
        "name");
  // With no issuer the certificate names itself as issuer, making it self-signed.
  check(X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) == 1,
        "issuer");
  // Offsets are seconds from now: from_days -2 and to_days -1 give a window that closed a day ago.
  check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), from_days * 86400) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(cert.get()), to_days * 86400) != nullptr,
        "validity");
  check(X509_set_pubkey(cert.get(), key) == 1, "public key");
  X509* signed_by = issuer ? issuer : cert.get();
  add_extension(cert.get(), signed_by, NID_subject_key_identifier, "hash");
  // Only issued certificates get an authority key identifier, taken from the issuer's subject key
  // identifier added when it was made.
  if (issuer) add_extension(cert.get(), signed_by, NID_authority_key_identifier, "keyid:always");
  for (const auto& e : extensions) add_extension(cert.get(), signed_by, e.nid, e.value);
  // Signing comes last because the signature covers every field and extension set above.
  check(X509_sign(cert.get(), signer, EVP_sha256()) > 0, "signature");
  return cert;
}

std::string to_pem(const std::function<int(BIO*)>& write) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  check(bio && write(bio.get()) == 1, "PEM");
  char* data = nullptr;
  // The BIO owns the buffer and it is not zero-terminated, so this length bounds the copy made
  // before the BIO is freed.
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

std::string cert_pem(X509* cert) {
  return to_pem([cert](BIO* bio) { return PEM_write_bio_X509(bio, cert); });
}

std::string key_pem(EVP_PKEY* key) {
  return to_pem([key](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  });
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // A failed open or write leaves the stream bad, which flush reports and check turns into an
  // exception.
  check(static_cast<bool>(out.flush()), "file");
}

struct Root {
  Key key;
  Cert cert;
};

Root make_root(const fs::path& folder, const std::string& name, const char* common_name) {
  Key key = new_key();
  // Roots are valid from now for 3650 days, marked critical CA:TRUE, and allowed to sign
  // certificates and revocation lists.
  Cert cert = make_certificate(key.get(), common_name, nullptr, key.get(), 0, 3650,
                               {{NID_basic_constraints, "critical,CA:TRUE"},
                                {NID_key_usage, "critical,keyCertSign,cRLSign"}});
  // For "root" this writes root.pem and root.key, the names make_test_certificates and its callers
  // rely on.
  write_text(folder / (name + ".pem"), cert_pem(cert.get()));
  write_text(folder / (name + ".key"), key_pem(key.get()));
  return {std::move(key), std::move(cert)};
}

CertificateFiles make_leaf(const fs::path& folder, const std::string& name, const Root& root,
                           const char* alt_name, long from_days, long to_days) {
  Key key = new_key();
  Cert cert = make_certificate(key.get(), "127.0.0.1", root.cert.get(), root.key.get(), from_days,
                               to_days,
                               {{NID_subject_alt_name, alt_name},
                                {NID_basic_constraints, "CA:FALSE"},
                                {NID_ext_key_usage, "serverAuth"}});
  const CertificateFiles files{folder / (name + ".pem"), folder / (name + ".key")};
  write_text(files.certificate, cert_pem(cert.get()));
  write_text(files.key, key_pem(key.get()));
  return files;
}

}  // namespace

TestCertificates make_test_certificates(const fs::path& folder) {
  // Missing parent folders are created too; files of the same names are overwritten, since
  // write_text truncates.
  fs::create_directories(folder);
  const Root root = make_root(folder, "root", "Lark Test Root");
  const Root other_root = make_root(folder, "other-root", "Lark Other Root");
  TestCertificates certs;
  certs.folder = folder;
  certs.good_leaf = make_leaf(folder, "leaf", root, "IP:127.0.0.1", 0, 365);
  certs.other_root_leaf = make_leaf(folder, "other-leaf", other_root, "IP:127.0.0.1", 0, 365);
  // Valid only until yesterday: expired now.
  certs.expired_leaf = make_leaf(folder, "expired-leaf", root, "IP:127.0.0.1", -2, -1);
  certs.no_ip_leaf = make_leaf(folder, "no-ip-leaf", root, "DNS:localhost", 0, 365);
  certs.root_pem_file = folder / "root.pem";
  // The root is kept both as text in memory and as the root.pem path.
  certs.root_pem = cert_pem(root.cert.get());
  certs.other_root_pem = cert_pem(other_root.cert.get());
  return certs;
}

namespace {
// Removes the run's certificates when the process ends.
struct OwnedCertificates {
  TestCertificates certs;
  std::string error;
  ~OwnedCertificates() {
    std::error_code ignored;
    // As a function-local static this runs at process exit; a failed make leaves folder empty, so
    // nothing is removed.
    if (!certs.folder.empty()) fs::remove_all(certs.folder, ignored);
  }
};
}  // namespace

const TestCertificates& test_certificates() {
  static std::once_flag once;
  static OwnedCertificates owned;
  // No exception may leave a call_once body: with mingw's threads the next call would hang.
  std::call_once(once, [] {
    try {
      owned.certs = make_test_certificates(make_temp_folder("lark-certs-"));
    } catch (const std::exception& e) {
      owned.error = e.what();
    }
  });
  // The stored message makes every later call throw again, since call_once does not run its body a
  // second time.
  if (!owned.error.empty()) throw std::runtime_error(owned.error);
  return owned.certs;
}

}  // namespace lark::fakes
