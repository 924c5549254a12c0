#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "lcu/tls_config.hpp"

namespace lark::live {

// An HTTPS client of the live-game API, made for one command call: its own TLS configuration,
// no proxy, no authorisation, one deadline per request.
struct LiveHttpClient {
  std::string address;  // IPv4 literal
  std::uint16_t port = 0;
  std::shared_ptr<const lcu::LcuTlsConfig> tls;
  std::chrono::milliseconds request_timeout{2000};
};

// How far one GET got. The callers judge a request that got no answer differently from an answer
// whose body could not be read, so the two are kept apart.
struct LiveHttpAnswer {
  enum class Outcome { NoAnswer, NotSuccess, Body, BodyUnreadable };
  Outcome outcome = Outcome::NoAnswer;
  unsigned status = 0;
  std::string body;  // Body only
};

boost::asio::awaitable<LiveHttpAnswer> live_get(const LiveHttpClient& client, std::string target);

}  // namespace lark::live
