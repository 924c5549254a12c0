#pragma once
// A small HTTPS GET client for the product server: system trust store unless a PEM is given,
// host name (or IP address) checked against the certificate, one deadline per request, no proxy.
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

struct HttpsOptions {
  std::optional<std::string> trustedPem;  // none: the system's trust store
  std::chrono::milliseconds deadline{std::chrono::seconds(60)};
  std::size_t maxBodyBytes = 1024 * 1024;
  std::string accept = "application/json";
  std::string userAgent = "Larkspiral-Updater";
  // Called as body bytes arrive: (chunk length, content length when the server sent one).
  std::function<void(std::size_t, std::optional<std::uint64_t>)> onChunk;
  // Called once the headers are in, before any chunk.
  std::function<void(std::optional<std::uint64_t>)> onStart;
};

struct HttpsResponse {
  unsigned status = 0;
  std::string body;
  std::string error;  // empty when an answer arrived (whatever its status)
};

boost::asio::awaitable<HttpsResponse> https_get(boost::asio::any_io_executor executor,
                                                std::string url, HttpsOptions options);

}  // namespace lark::facilities
