/*
 * Loads OpenSSL's default certificate file and folder into the context as its trusted roots; a
 * failure comes back as a reason.
 */
#include "facilities/system_roots.hpp"

namespace lark::facilities {

std::optional<std::string> load_system_roots(SSL_CTX* ctx) {
  if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
    return "cannot load the system's trusted certificates";
  }
  return std::nullopt;
}

}  // namespace lark::facilities
