/*
 * Fetches one resource over HTTPS with Boost.Beast inside an Asio coroutine. https_get parses the
 * address and runs fetch_once. When the answer is a redirect, it resolves the Location through
 * redirect_target and loops. One Limits object serves every hop, so the overall time cap covers
 * the whole chain. fetch_once builds a fresh TLS context for each request, checks the host name or
 * IP address against the certificate, and reads the body in fixed chunks under the size cap,
 * either into the response or into the caller's sink. Failures come back as text in the response's
 * error field, not as exceptions.
 */
#include "facilities/https_client.hpp"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <memory>

#include "facilities/system_roots.hpp"

namespace lark::facilities {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

std::optional<HttpsUrl> parse_https_url(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return std::nullopt;
  url.remove_prefix(kScheme.size());
  const auto slash = url.find_first_of("/?#");
  auto authority = url.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? "" : url.substr(slash);
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  // A control character, space or DEL anywhere after the scheme, the path included, rejects the
  // whole address; bytes above 0x7f pass because they compare as unsigned.
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return std::nullopt;
  }
  HttpsUrl out;
  // The last colon is taken as the port separator. Because the host may then hold only letters,
  // digits, dots and hyphens, a bracketed IPv6 literal is refused.
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    auto port = authority.substr(colon + 1);
    // Allowing at most five digits keeps the value within an unsigned before the range check,
    // which rejects "0" and "65536".
    if (port.empty() || port.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    out.port = std::uint16_t(value);
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return std::nullopt;
  for (char c : authority) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return std::nullopt;
  }
  out.host = std::string(authority);
  // An empty target, or one that starts with a query, gets a leading slash: "" becomes "/" and
  // "?a" becomes "/?a".
  out.target = rest.empty() || rest.front() == '?' ? "/" + std::string(rest) : std::string(rest);
  return out;
}

std::optional<std::string> redirect_target(const HttpsUrl& from, std::string_view location) {
  if (location.starts_with("https://")) {
    if (!parse_https_url(location)) return std::nullopt;
    return std::string(location);
  }
  // A path on the same server; "//host/..." would name another host without a scheme.
  if (!location.starts_with("/") || location.starts_with("//")) return std::nullopt;
  auto same = "https://" + from.host +
              (from.port == 443 ? std::string() : ":" + std::to_string(from.port)) +
              std::string(location);
  // Parsing the joined address again rejects a path that holds blanks or control characters.
  if (!parse_https_url(same)) return std::nullopt;
  return same;
}

namespace {

// Trusts either the system roots or the given PEM alone, never both, then requires the peer's
// certificate to verify and refuses TLS versions below 1.2. Returns the error text, or nothing on
// success.
std::optional<std::string> configure_trust(asio::ssl::context& ctx,
                                           const std::optional<std::string>& pem) {
  boost::system::error_code ec;
  if (!pem) {
    if (auto why = load_system_roots(ctx.native_handle())) return why;
  } else {
    ctx.add_certificate_authority(asio::buffer(*pem), ec);
    if (ec) return "cannot read the trusted certificate: " + ec.message();
  }
  ctx.set_verify_mode(asio::ssl::verify_peer);
  SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
  return std::nullopt;
}

// Only these five statuses are followed; any other 3xx, such as 300 or 304, comes back as an
// ordinary answer.
bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Each step may take up to the stall limit, but never past the overall cap.
struct Limits {
  // Set when the Limits object is built, so in https_get the clock starts once, before the first
  // hop.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::milliseconds stall, total;
  // The time allowed for the next step is the stall limit, cut to what remains under the total cap
  // and never negative. With stall 30 s and 10 s left, the step gets 10 s; once the cap has
  // passed, it gets zero.
  std::chrono::steady_clock::duration next() const {
    const auto left = total - (std::chrono::steady_clock::now() - start);
    return std::max(std::chrono::steady_clock::duration::zero(),
                    std::min<std::chrono::steady_clock::duration>(stall, left));
  }
  // Used after a timeout to tell which of the two limits struck.
  bool over() const { return std::chrono::steady_clock::now() - start >= total; }
};

// One request; `location` receives a redirect's Location header.
asio::awaitable<HttpsResponse> fetch_once(asio::any_io_executor executor, const HttpsUrl& url,
                                          const HttpsOptions& options, const Limits& limits,
                                          std::string& location) {
  // A response whose error is empty always carries a status. A redirect fills only the status and
  // location, and a non-2xx answer only the status.
  HttpsResponse out;
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  if (auto err = configure_trust(ctx, options.trustedPem)) {
    out.error = *err;
    co_return out;
  }
  beast::ssl_stream<beast::tcp_stream> stream(executor, ctx);
  SSL* ssl = stream.native_handle();
  boost::system::error_code ec;
  // If make_address succeeds, the host is an IP literal rather than a name.
  asio::ip::make_address(url.host, ec);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (!ec) {
    // An IP address is matched against the certificate's IP entries, and no server name indication
    // is sent, because that extension carries host names only.
    X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str());
  } else {
    // A name may match a wildcard only as a whole label. It is also sent as the server name
    // indication, so the server can choose the matching certificate.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), 0);
    SSL_set_tlsext_host_name(ssl, url.host.c_str());
  }
  auto& tcp = beast::get_lowest_layer(stream);
  try {
    asio::ip::tcp::resolver resolver(executor);
    auto endpoints = co_await resolver.async_resolve(url.host, std::to_string(url.port),
                                                     asio::use_awaitable);
    // Each expires_after arms the stream's timer for the one operation that follows; on expiry
    // that operation fails with beast::error::timeout, which the catch below handles.
    tcp.expires_after(limits.next());
    co_await tcp.async_connect(endpoints, asio::use_awaitable);
    tcp.expires_after(limits.next());
    co_await stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    // Version 11 is HTTP/1.1. With "Connection: close", each hop uses a new connection for a
    // single request.
    http::request<http::empty_body> request(http::verb::get, url.target, 11);
    // The port appears in Host only when it is not 443, the same form redirect_target writes.
    request.set(http::field::host,
                url.port == 443 ? url.host : url.host + ":" + std::to_string(url.port));
    request.set(http::field::accept, options.accept);
    request.set(http::field::user_agent, options.userAgent);
    request.set(http::field::connection, "close");
    tcp.expires_after(limits.next());
    co_await http::async_write(stream, request, asio::use_awaitable);

    beast::flat_buffer buffer;
    // buffer_body makes the parser write body bytes straight into the chunk supplied on each
    // round.
    http::response_parser<http::buffer_body> parser;
    parser.body_limit(boost::none);  // the cap is checked below, chunk by chunk
    tcp.expires_after(limits.next());
    co_await http::async_read_header(stream, buffer, parser, asio::use_awaitable);
    out.status = parser.get().result_int();
    if (is_redirect(out.status)) {
      // A missing header leaves location empty; redirect_target then rejects it, and https_get
      // reports "a redirect left https".
      location = std::string(parser.get()[http::field::location]);
      co_return out;
    }
    // An error answer's body is not read: only the status counts.
    const bool success = out.status >= 200 && out.status < 300;
    if (!success) co_return out;
    std::optional<std::uint64_t> length;
    if (auto l = parser.content_length()) length = *l;
    // A declared length over the cap fails before any body is read. Without a declared length, the
    // cap is checked as bytes arrive.
    if (length && *length > options.maxBodyBytes) {
      out.error = "the answer is larger than allowed";
      co_return out;
    }
    if (options.onStart) options.onStart(length);
    std::array<char, 64 * 1024> chunk;
    std::uint64_t received = 0;
    while (!parser.is_done()) {
      // Each round offers the whole chunk; the space the parser leaves unused after the read gives
      // the number of bytes received.
      parser.get().body().data = chunk.data();
      parser.get().body().size = chunk.size();
      boost::system::error_code read_ec;
      // One read at a time, so the stall limit counts from the last bytes that arrived.
      tcp.expires_after(limits.next());
      co_await http::async_read_some(stream, buffer, parser,
                                     asio::redirect_error(asio::use_awaitable, read_ec));
      // need_buffer only means the chunk is full, which is a normal end to a round; any other
      // error goes to the catch.
      if (read_ec && read_ec != http::error::need_buffer)
        throw boost::system::system_error(read_ec);
      const std::size_t got = chunk.size() - parser.get().body().size;
      // A read that consumed only framing, such as chunk sizes, delivers no body bytes.
      if (got == 0) continue;
      received += got;
      // Only the body collected in the response is cleared; bytes already handed to onBody stay
      // with the sink.
      if (received > options.maxBodyBytes) {
        out.error = "the answer is larger than allowed";
        out.body.clear();
        co_return out;
      }
      if (options.onBody) {
        if (!options.onBody(chunk.data(), got)) {
          out.error = options.sinkError;
          co_return out;
        }
      } else {
        out.body.append(chunk.data(), got);
      }
      if (options.onChunk) options.onChunk(got, length);
    }
    // The TLS close gets a fixed 2 seconds outside the limits, and its error is ignored, because
    // the body is already complete.
    tcp.expires_after(std::chrono::seconds(2));
    boost::system::error_code shutdown_ec;
    co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, shutdown_ec));
  } catch (const boost::system::system_error& e) {
    out.body.clear();
    if (e.code() == beast::error::timeout) {
      out.error = limits.over() ? "the request took longer than allowed"
                                : "no data arrived in time";
    } else {
      out.error = e.code().message();
    }
  }
  co_return out;
}

}  // namespace

// Counts the redirects followed. With maxRedirects 5, the first address and five redirect targets
// are fetched; a redirect in the sixth answer ends with "too many redirects".
asio::awaitable<HttpsResponse> https_get(asio::any_io_executor executor, std::string url,
                                         HttpsOptions options) {
  const Limits limits{.stall = options.stallLimit, .total = options.totalLimit};
  for (unsigned redirects = 0;; ++redirects) {
    auto parsed = parse_https_url(url);
    if (!parsed) {
      HttpsResponse out;
      // On the first pass, a failed parse means the caller's own address was not https; on later
      // passes it means a redirect's target failed to parse.
      out.error = redirects == 0 ? "not an https address" : "a redirect left https";
      co_return out;
    }
    std::string location;
    auto answer = co_await fetch_once(executor, *parsed, options, limits, location);
    // A transport error, or any status that is not a redirect, is returned as it stands.
    if (!answer.error.empty() || !is_redirect(answer.status)) co_return answer;
    if (redirects == options.maxRedirects) {
      answer.error = "too many redirects";
      co_return answer;
    }
    auto next = redirect_target(*parsed, location);
    if (!next) {
      answer.error = "a redirect left https";
      co_return answer;
    }
    url = std::move(*next);
  }
}

}  // namespace lark::facilities
