/*
 * Turns a request path from the page into an embedded file and the full response for it.
 * asset_key_for normalises the path, resolve_asset tries that key and its page fallbacks in the
 * store, and serve_asset adds the content type, the allow-origin header and the configured
 * security headers. HTML pages are copied into text so that each nonce placeholder gets its own
 * fresh nonce, and those nonces join the store's hashes in the page's Content-Security-Policy.
 * Other files pass their bytes through unchanged.
 */
#include "config/asset_server.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "config/permissions/access.hpp"

namespace lark::config {
namespace {

// The value of one hexadecimal digit in either case, or -1, which percent_decode reads as "not an
// escape".
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" -> "A"; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The two characters after "%" must exist and both be hex, so "%4" at the end or "%zz" is
    // copied literally; a decoded "%25" yields a "%" that is appended to out and never scanned
    // again.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Draws 16 bytes from OpenSSL's random generator, and EVP_EncodeBlock turns them into 24 Base64
// characters. n is that length without the terminating zero, which the 32-byte buffer also holds.
// If no random bytes can be had, the call throws instead of returning a nonce.
std::string fresh_nonce() {
  std::array<unsigned char, 16> raw{};
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1)
    throw std::runtime_error("no random bytes for a page nonce");
  std::array<unsigned char, 32> encoded{};
  const int n = EVP_EncodeBlock(encoded.data(), raw.data(), static_cast<int>(raw.size()));
  return std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(n));
}

// Replaces every placeholder with its own fresh nonce and returns the nonces made.
std::vector<std::string> place_nonces(std::string& page, std::string_view placeholder) {
  std::vector<std::string> nonces;
  for (std::size_t at = page.find(placeholder); at != std::string::npos;
       at = page.find(placeholder, at)) {
    nonces.push_back(fresh_nonce());
    page.replace(at, placeholder.size(), nonces.back());
    // Resuming after the inserted nonce keeps the next search off the text just written.
    at += nonces.back().size();
  }
  return nonces;
}

}  // namespace

std::string asset_key_for(std::string_view requestPath) {
  if (!requestPath.empty() && requestPath.back() == '/') requestPath.remove_suffix(1);
  std::string path = percent_decode(requestPath);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  std::string key;
  std::size_t start = 0;
  // Example: "/docs//./guide/" becomes "docs//./guide" after the trims and splits into "docs", "",
  // "." and "guide". The empty and "." parts are dropped, giving "/docs/guide". The "<=" lets the
  // part after the last separator be read; start then passes the end and the loop stops.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    std::string_view part = std::string_view(path).substr(start, end - start);
    if (!part.empty() && part != ".") key.append("/").append(part);
    start = end + 1;
  }
  // A path made only of separators and "." parts, such as "/./", leaves key empty and maps to "/".
  return key.empty() ? "/" : key;
}

std::optional<ResolvedAsset> resolve_asset(const EmbeddedAssets& assets,
                                           std::string_view requestPath) {
  const std::string key = asset_key_for(requestPath);
  // Each candidate is a copy, so it can be moved into the result. For "/settings" the tries are
  // "/settings", "/settings.html", "/settings/index.html" and "/index.html", so any unknown path
  // answers with the start page.
  for (std::string candidate :
       {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (auto bytes = assets.lookup(candidate))
      return ResolvedAsset{std::move(candidate), std::move(*bytes)};
  }
  return std::nullopt;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".wasm", "application/wasm"},
  };
  // The first matching suffix wins and the match is case-sensitive, so "LOGO.PNG" gets the
  // octet-stream default.
  for (const auto& [extension, type] : kTypes)
    if (ends_with(path, extension)) return std::string(type);
  return "application/octet-stream";
}

std::optional<AssetResponse> serve_asset(const EmbeddedAssets& assets,
                                         const SecuritySettings& security,
                                         std::string_view requestPath) {
  std::optional<ResolvedAsset> found = resolve_asset(assets, requestPath);
  if (!found) return std::nullopt;

  AssetResponse response;
  response.path = std::move(found->path);
  response.contentType = content_type_for(response.path);
  response.headers.emplace_back("Content-Type", response.contentType);
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kOwnOrigin));

  // This is decided by the store key that answered, so a fallback to "/index.html" also gets
  // nonces and a policy.
  if (ends_with(response.path, ".html")) {
    std::string page(found->bytes.begin(), found->bytes.end());
    const std::vector<std::string> scriptNonces = place_nonces(page, kScriptNoncePlaceholder);
    // Script placeholders are replaced before style placeholders, and the policy gets the two
    // lists separately.
    const std::vector<std::string> styleNonces = place_nonces(page, kStyleNoncePlaceholder);
    response.headers.emplace_back(
        "Content-Security-Policy",
        page_policy(security.csp, assets.cspHashesFor(response.path), scriptNonces, styleNonces));
    response.body.assign(page.begin(), page.end());
  } else {
    response.body = std::move(found->bytes);
  }
  // The configured headers are appended after the host's own, never replacing them.
  for (const auto& header : security.headers) response.headers.push_back(header);
  return response;
}

}  // namespace lark::config
