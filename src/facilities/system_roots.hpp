#pragma once
// The system's own trusted roots for HTTPS to the product server. On Windows a mingw OpenSSL's
// default verify paths name a Unix folder, so the roots come from the system store instead.
#include <openssl/ssl.h>

#include <optional>
#include <string>

namespace lark::facilities {

// Adds the system's trusted roots to the context's store; empty on success, otherwise why.
std::optional<std::string> load_system_roots(SSL_CTX* ctx);

}  // namespace lark::facilities
