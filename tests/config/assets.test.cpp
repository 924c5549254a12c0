/*
 * Tests the embedded web-interface store and the server that answers page requests from it. A
 * request path is first normalised into a lookup key, then resolved to a stored file, falling back
 * to a `.html` sibling, a directory index or the single page `/index.html`. Stored files are
 * Brotli streams that must decode completely, and served responses carry a content type, a
 * cross-origin header and, for pages only, a content security policy extended with script hashes
 * and fresh nonces. Most tests use the fixture store; the last one checks the real interface build
 * on disk against the embedded copy byte for byte.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <brotli/encode.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "config/asset_server.hpp"
#include "config/embedded_assets.hpp"
#include "config/own_origin.hpp"
#include "config/security.hpp"

namespace lark::config {
// Each test copies the result into its own local const store, so no state carries from one test to
// the next.
EmbeddedAssets fixture_embedded_files();  // generated from tests/fixtures/embed

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; if the file cannot be opened the stream is failed, both
// iterators compare equal at once and the result is empty.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Computed here with OpenSSL's digest interface, apart from the build step's code.
std::string sha256_source(const std::vector<std::uint8_t>& bytes) {
  // EVP_MAX_MD_SIZE fits any digest OpenSSL offers; for SHA-256 the call fills 32 bytes and sets
  // length to 32.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  // Base64 of 32 bytes is 44 characters, plus the terminating zero that EVP_EncodeBlock writes, so
  // 80 bytes is ample; n is the count without that zero.
  unsigned char text[80] = {};
  const int n = EVP_EncodeBlock(text, digest, static_cast<int>(length));
  // Produces the quoted CSP source form: the 8 characters of the opening quote and "sha256-", the
  // 44 base64 characters and the closing quote make 53, the size checked against the store's
  // hashes below.
  return "'sha256-" + std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(n)) + "'";
}

// Returns the first header whose name matches exactly, case included; the "<absent>" sentinel
// makes a missing header visible in an EXPECT_EQ failure instead of comparing as an empty string.
std::string header(const AssetResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return "<absent>";
}

TEST(AssetPath, KeysAndFallbacks) {
  const EmbeddedAssets assets = fixture_embedded_files();
  struct Case {
    std::string_view request, key, served;
  };
  // Each row gives the request, the key asset_key_for must produce, and the path resolve_asset
  // serves. The rows show percent escapes decoded (%2F, %61, %5C), backslashes turned into
  // slashes, repeated and trailing slashes removed, and the root mapped to /index.html. They also
  // show "/about" served from /about.html and "/guide" from /guide/index.html. Unknown paths,
  // malformed escapes such as "/50%" and "/%zz", and "/../NOTICES.txt" keep their key but fall
  // back to the page.
  const Case cases[] = {
      {"/", "/index.html", "/index.html"},
      {"", "/index.html", "/index.html"},
      {"/index.html", "/index.html", "/index.html"},
      {"/assets/app-Ab12Cd34.js", "/assets/app-Ab12Cd34.js", "/assets/app-Ab12Cd34.js"},
      {"/assets/app-Ab12Cd34.js/", "/assets/app-Ab12Cd34.js", "/assets/app-Ab12Cd34.js"},
      {"/assets%2Fapp-Ab12Cd34.js", "/assets/app-Ab12Cd34.js", "/assets/app-Ab12Cd34.js"},
      {"/%61ssets/app-Ab12Cd34.js", "/assets/app-Ab12Cd34.js", "/assets/app-Ab12Cd34.js"},
      {"/assets\\style-Ef56Gh78.css", "/assets/style-Ef56Gh78.css", "/assets/style-Ef56Gh78.css"},
      {"/assets%5Cstyle-Ef56Gh78.css", "/assets/style-Ef56Gh78.css", "/assets/style-Ef56Gh78.css"},
      {"//assets//style-Ef56Gh78.css", "/assets/style-Ef56Gh78.css", "/assets/style-Ef56Gh78.css"},
      {"/about", "/about", "/about.html"},
      {"/guide", "/guide", "/guide/index.html"},
      {"/guide/", "/guide", "/guide/index.html"},
      {"/history/42", "/history/42", "/index.html"},
      {"/assets/missing.js", "/assets/missing.js", "/index.html"},
      {"/50%", "/50%", "/index.html"},
      {"/%zz", "/%zz", "/index.html"},
      {"/../NOTICES.txt", "/../NOTICES.txt", "/index.html"},
      {"/NOTICES.txt", "/NOTICES.txt", "/NOTICES.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request));
    EXPECT_EQ(asset_key_for(c.request), c.key);
    auto found = resolve_asset(assets, c.request);
    // ASSERT ends the whole test at the first request that resolves to nothing, since found->
    // below would otherwise dereference an empty result.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, c.served);
  }
}

TEST(AssetPath, LookupIsExactAndMissingPageFailsTheRequest) {
  const EmbeddedAssets assets = fixture_embedded_files();
  EXPECT_TRUE(assets.lookup("/index.html"));
  // Lookup adds no leading slash and folds no case; only the stored key itself matches.
  EXPECT_FALSE(assets.lookup("index.html"));
  EXPECT_FALSE(assets.lookup("/INDEX.HTML"));

  // A store built from three empty lists has no /index.html, so the fallback has nothing to serve
  // and even the root request fails.
  const EmbeddedAssets empty({}, {}, {});
  EXPECT_FALSE(resolve_asset(empty, "/"));
  EXPECT_FALSE(serve_asset(empty, build_security_settings(), "/anything"));
}

// Builds one valid Brotli stream of a small page and three broken inputs: arbitrary bytes, the
// valid stream missing its last byte, and the valid stream followed by an extra zero byte. Each
// broken one must look missing, so a stream counts only when it decodes to its end with nothing
// left over.
TEST(EmbeddedStore, UndecompressableBytesCountAsMissing) {
  static const std::uint8_t garbage[] = {0xff, 0xfe, 0x00, 0x13, 0x37};
  const std::string page = "<!doctype html>";
  // BrotliEncoderMaxCompressedSize is an upper bound; size goes in as the buffer capacity and
  // comes out as the real compressed length, which the resize below applies.
  std::vector<std::uint8_t> good(BrotliEncoderMaxCompressedSize(page.size()));
  std::size_t size = good.size();
  ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, page.size(),
                                    reinterpret_cast<const std::uint8_t*>(page.data()), &size,
                                    good.data()));
  good.resize(size);
  // Dropping the final byte leaves a stream the decoder cannot finish.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);

  const EmbeddedAssets assets({{"/index.html", good},
                               {"/broken.js", garbage},
                               {"/cut.html", truncated},
                               {"/trailing.html", trailing}},
                              {}, {});
  EXPECT_FALSE(assets.lookup("/broken.js"));
  EXPECT_FALSE(assets.lookup("/cut.html"));
  EXPECT_FALSE(assets.lookup("/trailing.html"));
  // Missing, so the request falls back to the page.
  auto served = resolve_asset(assets, "/broken.js");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->path, "/index.html");
  // The fallback body is the decompressed page, not the stored compressed bytes.
  EXPECT_EQ(std::string(served->bytes.begin(), served->bytes.end()), page);
}

TEST(EmbeddedStore, LargeFileRoundTripsThroughSmallSteps) {
  std::string big;
  // The multiplier and modulus scatter the numbers (for example i = 2 gives 15838 % 10007 = 5831),
  // so the text compresses poorly and the packed form stays large.
  for (int i = 0; i < 20000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
  std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(big.size()));
  std::size_t size = packed.size();
  ASSERT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, big.size(),
                                    reinterpret_cast<const std::uint8_t*>(big.data()), &size,
                                    packed.data()));
  packed.resize(size);
  // Guards the test's premise: if the packed form were 4096 bytes or less, the long-input path of
  // the decoder would no longer be exercised.
  ASSERT_GT(packed.size(), 4096u);
  auto plain = brotli_decompress(packed);
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::string(plain->begin(), plain->end()), big);
}

TEST(SecurityPolicy, EightDirectives) {
  // The expected string fixes the directive order and separator. The static origin appears in
  // img-src and connect-src, while the server origin appears only at the end of connect-src.
  EXPECT_EQ(content_security_policy("https://api.example.test", "https://static.example.test"),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: https://static.example.test; "
            "connect-src 'self' ipc: http://ipc.localhost https://static.example.test "
            "https://api.example.test; object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
  // The built-in origins are the build setting that the interface's build shares.
  EXPECT_EQ(server_origin(), LARK_TEST_SERVER_ORIGIN);
  // LARK_TEST_SERVER_ORIGIN and LARK_TEST_STATIC_ORIGIN are macros supplied by the test build.
  EXPECT_EQ(static_origin(), LARK_TEST_STATIC_ORIGIN);
  EXPECT_EQ(build_security_settings().csp,
            content_security_policy(LARK_TEST_SERVER_ORIGIN, LARK_TEST_STATIC_ORIGIN));
}

TEST(SecurityPolicy, PagePolicyAddsHashesNoncesAndSelf) {
  const std::vector<CspHash> hashes = {{CspHashKind::Script, "'sha256-A'"},
                                       {CspHashKind::Style, "'sha256-B'"}};
  // Nonces are added before hashes inside script-src, and 'self' is appended to style-src when it
  // is missing, before the style hash.
  EXPECT_EQ(page_policy("default-src 'self'; script-src 'self'; style-src 'unsafe-inline'", hashes,
                        {"n1"}, {}),
            "default-src 'self'; script-src 'self' 'nonce-n1' 'sha256-A'; "
            "style-src 'unsafe-inline' 'self' 'sha256-B'");
  // With no script-src in the base policy, one is appended with 'self' and then the hash.
  EXPECT_EQ(page_policy("default-src 'self'", {{CspHashKind::Script, "'sha256-A'"}}, {}, {}),
            "default-src 'self'; script-src 'self' 'sha256-A'");
  // With no hashes and no nonces, a policy that already has 'self' comes back unchanged.
  EXPECT_EQ(page_policy("default-src 'self'; style-src 'self' 'unsafe-inline'", {}, {}, {}),
            "default-src 'self'; style-src 'self' 'unsafe-inline'");
}

TEST(AssetServer, HeadersOfPagesAndOtherFiles) {
  const EmbeddedAssets assets = fixture_embedded_files();
  const SecuritySettings security = build_security_settings();

  // "/draft/live" matches no stored file, so the page is served with full page headers.
  auto page = serve_asset(assets, security, "/draft/live");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->path, "/index.html");
  EXPECT_EQ(header(*page, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(header(*page, "Access-Control-Allow-Origin"), kOwnOrigin);
  const std::string csp = header(*page, "Content-Security-Policy");
  std::string expectedScript = "script-src 'self'";
  for (const CspHash& h : assets.cspHashesFor("/index.html")) expectedScript += " " + h.value;
  // Searching with the trailing ";" ensures the store's hashes for /index.html, in their listed
  // order, are the last sources in script-src.
  EXPECT_NE(csp.find(expectedScript + ";"), std::string::npos) << csp;
  EXPECT_NE(csp.find("style-src 'self' 'unsafe-inline';"), std::string::npos) << csp;
  EXPECT_EQ(page->body, read_file(fs::path(LARK_FIXTURES_DIR) / "embed/index.html"));

  auto style = serve_asset(assets, security, "/assets/style-Ef56Gh78.css");
  ASSERT_TRUE(style);
  EXPECT_EQ(header(*style, "Content-Type"), "text/css; charset=utf-8");
  // Non-page files get no policy header but still get the cross-origin header.
  EXPECT_EQ(header(*style, "Content-Security-Policy"), "<absent>");
  EXPECT_EQ(header(*style, "Access-Control-Allow-Origin"), kOwnOrigin);
  auto script = serve_asset(assets, security, "/assets/lazy-Ij90Kl12.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->contentType, "text/javascript; charset=utf-8");
}

// Serves the same page twice. Every {{LARK_SCRIPT_NONCE}} placeholder must be replaced, the two
// script tags must get different values of exactly 24 base64-alphabet characters, and both nonces
// must appear in document order in the policy, directly before the hashes.
TEST(AssetServer, NoncePlaceholdersGetFreshNonces) {
  const EmbeddedAssets assets = fixture_embedded_files();
  const SecuritySettings security = build_security_settings();
  auto first = serve_asset(assets, security, "/guide/nonce.html");
  auto second = serve_asset(assets, security, "/guide/nonce.html");
  ASSERT_TRUE(first && second);
  const std::string body(first->body.begin(), first->body.end());
  EXPECT_EQ(body.find("{{LARK_SCRIPT_NONCE}}"), std::string::npos);
  std::smatch m;
  const std::regex nonce(
      R"re(nonce="([A-Za-z0-9+/=]{24})">1</script><script nonce="([A-Za-z0-9+/=]{24})")re");
  ASSERT_TRUE(std::regex_search(body, m, nonce)) << body;
  EXPECT_NE(m[1].str(), m[2].str());
  const std::string csp = header(*first, "Content-Security-Policy");
  EXPECT_NE(csp.find("'nonce-" + m[1].str() + "' 'nonce-" + m[2].str() + "' 'sha256-"),
            std::string::npos)
      << csp;
  // Differing bodies show the nonces are drawn per response, not once per file.
  EXPECT_NE(first->body, second->body);
}

// The real production build of the interface, as the program embeds it.
TEST(RealInterfaceBuild, ServedBytesAndScriptHashesMatchTheBuild) {
  // LARK_WEB_DIST_DIR is a build macro naming the interface's build output.
  const fs::path dist = LARK_WEB_DIST_DIR;
  const EmbeddedAssets assets = embedded_interface_files();

  std::set<std::string> onDisk, stored, expectedHashes;
  // Keys are formed as the store forms them, with a leading slash and forward slashes from
  // generic_string; equal sets mean no file is missing or extra.
  for (const auto& entry : fs::recursive_directory_iterator(dist))
    if (entry.is_regular_file())
      onDisk.insert("/" + fs::relative(entry.path(), dist).generic_string());
  for (const EmbeddedFile& f : assets.entries()) stored.insert(std::string(f.path));
  EXPECT_EQ(stored, onDisk);

  for (const std::string& path : onDisk) {
    SCOPED_TRACE(path);
    auto served = assets.lookup(path);
    ASSERT_TRUE(served);
    // substr(1) drops the leading slash; operator/ with an absolute right side would replace dist
    // instead of appending to it.
    EXPECT_EQ(*served, read_file(dist / path.substr(1)));
    // Only script files contribute hashes, so the store's hashes for the page must equal exactly
    // the set of all served .js files.
    if (path.ends_with(".js")) expectedHashes.insert(sha256_source(*served));
  }

  const std::vector<CspHash> hashes = assets.cspHashesFor("/index.html");
  std::set<std::string> got;
  for (const CspHash& h : hashes) {
    EXPECT_EQ(h.kind, CspHashKind::Script);
    EXPECT_EQ(h.value.size(), 53u);
    got.insert(h.value);
  }
  // Equal sizes mean the store lists no hash twice.
  EXPECT_EQ(hashes.size(), got.size());
  EXPECT_EQ(got, expectedHashes);

  auto page = serve_asset(assets, build_security_settings(), "/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->path, "/index.html");
  std::string scriptSrc = "script-src 'self'";
  for (const CspHash& h : hashes) scriptSrc += " " + h.value;
  EXPECT_NE(header(*page, "Content-Security-Policy").find(scriptSrc + ";"), std::string::npos);
}

}  // namespace
}  // namespace lark::config
