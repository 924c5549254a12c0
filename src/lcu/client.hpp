#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "lcu/discovery.hpp"
#include "lcu/error.hpp"
#include "lcu/league_root.hpp"
#include "lcu/method.hpp"
#include "lcu/tls_config.hpp"

namespace lark::lcu {

// Every request, from connecting until the whole answer body has been read, ends within this.
inline constexpr std::chrono::milliseconds LCU_REQUEST_TIMEOUT{5000};

// An HTTPS client bound to one connection. Built per user and never shared between tasks; each
// request opens its own connection (no pool, no proxy).
struct LcuClient {
  std::string base_address;   // "https://127.0.0.1:<port>", no trailing "/"
  std::string authorization;  // secret: only ever written into request headers
  std::uint16_t port = 0;
  std::shared_ptr<const LcuTlsConfig> tls;
  std::chrono::milliseconds request_timeout = LCU_REQUEST_TIMEOUT;
};

LcuResult<LcuClient> build_lcu_client(const LcuCredentials& credentials,
                                      std::string_view trusted_pem = league_root_pem());

// One request through the allow-list. A 2xx answer gives its JSON value (null for an empty body),
// 404 gives nothing, any other status `Status`; transport failures and the time limit `Http`.
boost::asio::awaitable<LcuResult<std::optional<nlohmann::json>>> lcu_request(
    const LcuClient& client, LcuMethod method, std::string path,
    std::optional<nlohmann::json> body = std::nullopt);

}  // namespace lark::lcu
