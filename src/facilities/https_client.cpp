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

#include <array>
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
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return std::nullopt;
  }
  HttpsUrl out;
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    auto port = authority.substr(colon + 1);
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
  out.target = rest.empty() || rest.front() == '?' ? "/" + std::string(rest) : std::string(rest);
  return out;
}

namespace {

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

}  // namespace

asio::awaitable<HttpsResponse> https_get(asio::any_io_executor executor, std::string url,
                                         HttpsOptions options) {
  HttpsResponse out;
  auto parsed = parse_https_url(url);
  if (!parsed) {
    out.error = "not an https address";
    co_return out;
  }
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  if (auto err = configure_trust(ctx, options.trustedPem)) {
    out.error = *err;
    co_return out;
  }
  beast::ssl_stream<beast::tcp_stream> stream(executor, ctx);
  SSL* ssl = stream.native_handle();
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(parsed->host, ec);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (!ec) {
    X509_VERIFY_PARAM_set1_ip_asc(param, parsed->host.c_str());
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, parsed->host.c_str(), 0);
    SSL_set_tlsext_host_name(ssl, parsed->host.c_str());
  }
  (void)ip;
  auto& tcp = beast::get_lowest_layer(stream);
  tcp.expires_after(options.deadline);  // one deadline for the whole request
  try {
    asio::ip::tcp::resolver resolver(executor);
    auto endpoints = co_await resolver.async_resolve(parsed->host, std::to_string(parsed->port),
                                                     asio::use_awaitable);
    co_await tcp.async_connect(endpoints, asio::use_awaitable);
    co_await stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    http::request<http::empty_body> request(http::verb::get, parsed->target, 11);
    request.set(http::field::host, parsed->port == 443
                                       ? parsed->host
                                       : parsed->host + ":" + std::to_string(parsed->port));
    request.set(http::field::accept, options.accept);
    request.set(http::field::user_agent, options.userAgent);
    request.set(http::field::connection, "close");
    co_await http::async_write(stream, request, asio::use_awaitable);

    beast::flat_buffer buffer;
    http::response_parser<http::buffer_body> parser;
    parser.body_limit(boost::none);  // the cap is checked below, chunk by chunk
    co_await http::async_read_header(stream, buffer, parser, asio::use_awaitable);
    out.status = parser.get().result_int();
    std::optional<std::uint64_t> length;
    if (auto l = parser.content_length()) length = *l;
    if (length && *length > options.maxBodyBytes) {
      out.error = "the answer is larger than allowed";
      co_return out;
    }
    // Progress is reported for the answer that was asked for, never for an error page.
    const bool success = out.status >= 200 && out.status < 300;
    if (success && options.onStart) options.onStart(length);
    std::array<char, 64 * 1024> chunk;
    while (!parser.is_done()) {
      parser.get().body().data = chunk.data();
      parser.get().body().size = chunk.size();
      boost::system::error_code read_ec;
      co_await http::async_read(stream, buffer, parser,
                                asio::redirect_error(asio::use_awaitable, read_ec));
      if (read_ec && read_ec != http::error::need_buffer)
        throw boost::system::system_error(read_ec);
      const std::size_t got = chunk.size() - parser.get().body().size;
      if (got == 0) continue;
      if (out.body.size() + got > options.maxBodyBytes) {
        out.error = "the answer is larger than allowed";
        out.body.clear();
        co_return out;
      }
      out.body.append(chunk.data(), got);
      if (success && options.onChunk) options.onChunk(got, length);
    }
    tcp.expires_after(std::chrono::seconds(2));
    boost::system::error_code shutdown_ec;
    co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, shutdown_ec));
  } catch (const boost::system::system_error& e) {
    out.body.clear();
    out.error = e.code() == beast::error::timeout ? std::string("the request timed out")
                                                  : std::string(e.code().message());
  }
  co_return out;
}

}  // namespace lark::facilities
