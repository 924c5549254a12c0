#include "net/tls_library.hpp"

#include <openssl/crypto.h>
#include <cstdint>
#include <openssl/ssl.h>

namespace lark::net {

bool start_tls_library() {
#ifdef _WIN32
  constexpr std::uint64_t kConfig = OPENSSL_INIT_NO_LOAD_CONFIG;
#else
  constexpr std::uint64_t kConfig = 0;
#endif
  // The crypto part first: its first start decides whether a configuration is ever read.
  return OPENSSL_init_crypto(kConfig, nullptr) == 1 &&
         OPENSSL_init_ssl(kConfig | OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr) == 1;
}

}  // namespace lark::net
