// HTTPS without a given root on Windows: Windows verifies the server's chain, so the answer
// depends on what its store trusts, and the certificate's name and dates still count.
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <boost/asio/this_coro.hpp>

#include <fstream>
#include <sstream>

#include "facilities/https_client.hpp"
#include "fakes/fake_league_client.hpp"
#include "fakes/run_awaitable.hpp"
#include "fakes/test_certificates.hpp"

#include <windows.h>
#include <wincrypt.h>

namespace lark::facilities {
namespace {

using fakes::FakeLeagueClient;
using fakes::FakeLeagueClientOptions;
using fakes::FakeServerCertificate;

// Converts the first PEM certificate in the text to DER bytes; an unreadable PEM gives an empty
// vector. i2d_X509 runs twice: first with null to learn the size, then to write into the buffer,
// which moves the cursor past the written bytes.
std::vector<unsigned char> der_of_pem(const std::string& pem) {
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  if (cert == nullptr) return {};
  std::vector<unsigned char> out(static_cast<std::size_t>(i2d_X509(cert, nullptr)));
  unsigned char* cursor = out.data();
  i2d_X509(cert, &cursor);
  X509_free(cert);
  return out;
}

// The test root in the machine's root store for the life of the value (the test's own Wine
// prefix; the current user's root store would ask the user first on Windows).
class TrustedRoot {
 public:
  // Opens the machine's Root system store and adds the certificate, replacing an equal one already
  // there. added_ stays null when opening, converting or adding fails, and ok() reports that.
  explicit TrustedRoot(const std::string& pem) {
    store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE,
                           L"Root");
    const auto der = der_of_pem(pem);
    if (store_ != nullptr && !der.empty()) {
      CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, der.data(),
                                       static_cast<DWORD>(der.size()),
                                       CERT_STORE_ADD_REPLACE_EXISTING, &added_);
    }
  }
  // Removes the certificate again when the value goes out of scope, so trust added in one test
  // does not carry into the next.
  ~TrustedRoot() {
    if (added_ != nullptr) CertDeleteCertificateFromStore(added_);  // frees the context too
    if (store_ != nullptr) CertCloseStore(store_, 0);
  }
  bool ok() const { return added_ != nullptr; }

 private:
  HCERTSTORE store_ = nullptr;
  PCCERT_CONTEXT added_ = nullptr;
};

// Sends a GET over the loopback address to the test server's port with no root given, and runs the
// coroutine to completion. The two limits bound how long a request may wait, so a stalled exchange
// cannot hang the test.
HttpsResponse get_from(const FakeLeagueClient& server) {
  HttpsOptions options;  // no root given: the system's trust
  options.stallLimit = std::chrono::seconds(20);
  options.totalLimit = std::chrono::seconds(30);
  return fakes::run_awaitable([&]() -> boost::asio::awaitable<HttpsResponse> {
    co_return co_await https_get(co_await boost::asio::this_coro::executor,
                                 "https://127.0.0.1:" + std::to_string(server.port()) + "/ok",
                                 options);
  }());
}

// Options that make the test server present the given certificate and key.
FakeLeagueClientOptions serving(const fakes::CertificateFiles& files) {
  FakeLeagueClientOptions options;
  options.certificate = FakeServerCertificate{files.certificate, files.key};
  return options;
}

// Before the root is added, the request fails during verification with status 0. With the root in
// the store, the same server answers 200 with its JSON body.
TEST(SystemTrustWindows, ServerIsTrustedOnlyWhenWindowsTrustsItsRoot) {
  const auto& certs = fakes::test_certificates();
  FakeLeagueClient server;
  server.set_json_route("/ok", R"({"ok":true})");

  const auto unknown = get_from(server);
  EXPECT_EQ(unknown.status, 0u);
  EXPECT_NE(unknown.error.find("certificate verify failed"), std::string::npos) << unknown.error;

  TrustedRoot root(certs.root_pem);
  ASSERT_TRUE(root.ok());
  const auto trusted = get_from(server);
  EXPECT_EQ(trusted.error, "");
  EXPECT_EQ(trusted.status, 200u);
  EXPECT_EQ(trusted.body, R"({"ok":true})");
}

// Even with the test root trusted, an expired leaf, a leaf that does not name the address, and a
// leaf from another root must each fail verification with status 0.
TEST(SystemTrustWindows, TrustedRootStillNeedsTheRightNameDatesAndIssuer) {
  const auto& certs = fakes::test_certificates();
  TrustedRoot root(certs.root_pem);
  ASSERT_TRUE(root.ok());
  const struct {
    const char* what;
    const fakes::CertificateFiles& leaf;
  } cases[] = {
      {"expired", certs.expired_leaf},
      {"without the address", certs.no_ip_leaf},
      {"from another root", certs.other_root_leaf},
  };
  for (const auto& c : cases) {
    FakeLeagueClient server(serving(c.leaf));
    server.set_json_route("/ok", R"({"ok":true})");
    const auto answer = get_from(server);
    EXPECT_EQ(answer.status, 0u) << c.what;
    EXPECT_NE(answer.error.find("certificate verify failed"), std::string::npos)
        << c.what << ": " << answer.error;
  }
}

}  // namespace
}  // namespace lark::facilities
