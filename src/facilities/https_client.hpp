#pragma once
// A small HTTPS GET client for the product server: system trust store unless a PEM is given,
// host name (or IP address) checked against the certificate, no proxy. A request fails when no
// byte arrives for the stall limit, or when it runs past its overall cap; redirects are followed
// a few times, from https to https only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace lark::facilities {

struct HttpsUrl {
  std::string host;
  std::uint16_t port = 443;
  std::string target;  // path and query, at least "/"
};

// "https://host[:port][/path]"; nothing for anything else (other schemes, user info, blanks).
std::optional<HttpsUrl> parse_https_url(std::string_view url);

// Where a redirect's Location leads from `from`: an absolute https address, or a path on the same
// host; nothing for any other scheme or form.
std::optional<std::string> redirect_target(const HttpsUrl& from, std::string_view location);

struct HttpsOptions {
  std::optional<std::string> trustedPem;  // none: the system's trust store
  std::chrono::milliseconds stallLimit{std::chrono::seconds(30)};
  std::chrono::milliseconds totalLimit{std::chrono::minutes(30)};
  unsigned maxRedirects = 5;
  std::size_t maxBodyBytes = 1024 * 1024;
  std::string accept = "application/json";
  std::string userAgent = "Larkspiral-Updater";
  // Called as body bytes arrive: (chunk length, content length when the server sent one).
  std::function<void(std::size_t, std::optional<std::uint64_t>)> onChunk;
  // Called once the headers are in, before any chunk.
  std::function<void(std::optional<std::uint64_t>)> onStart;
  // When set, a successful answer's body goes here chunk by chunk instead of into `body`; a
  // false return ends the request with `sinkError`.
  std::function<bool(const char* data, std::size_t size)> onBody;
  std::string sinkError = "cannot store the answer";
};

struct HttpsResponse {
  unsigned status = 0;
  std::string body;   // a success's body, unless `onBody` took it
  std::string error;  // empty when an answer arrived (whatever its status)
};

boost::asio::awaitable<HttpsResponse> https_get(boost::asio::any_io_executor executor,
                                                std::string url, HttpsOptions options);

}  // namespace lark::facilities
