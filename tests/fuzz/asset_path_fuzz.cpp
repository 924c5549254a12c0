// The page's request paths for the host's own files: percent-decoding, splitting, the fallbacks
// and the answer's headers, over a small store of real-shaped files (one of them damaged).
//  - the key is "/" or "/"-joined non-empty parts, none of them "." and none holding a separator;
//  - every request resolves (the page is the last fallback) to one of the four candidates;
//  - the answer's first header is its content type, and a page carries a policy.
#include <brotli/encode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/asset_server.hpp"
#include "config/security.hpp"
#include "fuzz_support.hpp"

using namespace lark;

namespace {

std::vector<std::uint8_t> compress(std::string_view text) {
  // A small window keeps the decoder's ring buffer small: the paths are under test here.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_MIN_WINDOW_BITS, BROTLI_MODE_GENERIC,
                             text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                             &size, out.data())) {
    std::abort();
  }
  out.resize(size);
  return out;
}

struct Store {
  std::vector<std::vector<std::uint8_t>> blobs;
  config::EmbeddedAssets assets;
  config::SecuritySettings security = config::build_security_settings();

  Store() : assets(make()) {}

  config::EmbeddedAssets make() {
    const std::pair<std::string_view, std::string_view> files[] = {
        {"/index.html",
         "<!doctype html><script nonce=\"{{LARK_SCRIPT_NONCE}}\" src=\"/assets/index.js\"></script>"},
        {"/about.html", "<p>about</p>"},
        {"/guide/index.html", "<style nonce=\"{{LARK_STYLE_NONCE}}\"></style>"},
        {"/assets/index.js", "export const a = 1;"},
        {"/assets/index.css", "body{}"},
        {"/NOTICES.txt", "notices"},
    };
    std::vector<config::EmbeddedFile> entries;
    blobs.reserve(std::size(files) + 1);
    for (const auto& [path, text] : files) {
      blobs.push_back(compress(text));
      entries.push_back({path, blobs.back()});
    }
    blobs.push_back({0x1b, 0xff, 0x00, 0x42});  // not a complete stream
    entries.push_back({"/assets/broken.js", blobs.back()});
    return config::EmbeddedAssets(std::move(entries), {}, {});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Store store;
  const std::string_view request = fuzz::as_text(data, size);

  const std::string key = config::asset_key_for(request);
  FUZZ_CHECK(key.starts_with("/"));
  if (key != "/") {
    FUZZ_CHECK(!key.ends_with("/"));
    FUZZ_CHECK(key.find("//") == std::string::npos);
    FUZZ_CHECK(key.find('\\') == std::string::npos);
    FUZZ_CHECK(key.find("/./") == std::string::npos && !key.ends_with("/."));
    if (key.find('%') == std::string::npos) FUZZ_CHECK(config::asset_key_for(key) == key);
  }

  auto resolved = config::resolve_asset(store.assets, request);
  FUZZ_CHECK(resolved.has_value());
  FUZZ_CHECK(resolved->path == key || resolved->path == key + ".html" ||
             resolved->path == key + "/index.html" || resolved->path == "/index.html");
  FUZZ_CHECK(resolved->path != "/assets/broken.js");

  auto response = config::serve_asset(store.assets, store.security, request);
  FUZZ_CHECK(response.has_value() && response->path == resolved->path);
  FUZZ_CHECK(!response->headers.empty() && response->headers.front().first == "Content-Type");
  const bool page = response->path.ends_with(".html");
  bool has_policy = false;
  for (const auto& [name, value] : response->headers) {
    if (name == "Content-Security-Policy") has_policy = true;
    FUZZ_CHECK(value.find_first_of("\r\n") == std::string::npos);
  }
  FUZZ_CHECK(has_policy == page);
  if (page) {
    const std::string body(response->body.begin(), response->body.end());
    FUZZ_CHECK(body.find(config::kScriptNoncePlaceholder) == std::string::npos);
  }
  return 0;
}
