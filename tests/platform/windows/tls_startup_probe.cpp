// The program's TLS start-up path on its own: OpenSSL started as the program starts it, then one
// HTTPS request with a given root and one with the system's trust, to the address given.
//   tls-startup-probe.exe <https url> <root PEM file>
// Exit 0 when the request with the given root got its answer.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <boost/asio/this_coro.hpp>

#include "facilities/https_client.hpp"
#include "fakes/run_awaitable.hpp"
#include "net/tls_library.hpp"

using namespace lark;

namespace {

facilities::HttpsResponse get(const std::string& url, std::optional<std::string> root) {
  facilities::HttpsOptions options;
  options.trustedPem = std::move(root);
  options.stallLimit = std::chrono::seconds(20);
  options.totalLimit = std::chrono::seconds(30);
  return fakes::run_awaitable([&]() -> boost::asio::awaitable<facilities::HttpsResponse> {
    co_return co_await facilities::https_get(co_await boost::asio::this_coro::executor, url,
                                             options);
  }());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tls-startup-probe <https url> <root PEM file>\n";
    return 2;
  }
  if (!net::start_tls_library()) {
    std::cerr << "cannot start the TLS library\n";
    return 1;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream pem;
  pem << in.rdbuf();
  const auto with_root = get(argv[1], pem.str());
  const auto with_system = get(argv[1], std::nullopt);
  std::cout << "given root: " << with_root.status << " " << with_root.error << "\n"
            << "system trust: " << with_system.status << " " << with_system.error << "\n";
  return with_root.status == 200 ? 0 : 1;
}
