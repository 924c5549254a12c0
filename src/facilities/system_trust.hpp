#pragma once
// How HTTPS to the product server trusts a server when no root is given: the way the system
// itself decides. On Linux that is the system's root folder; on Windows the system verifies the
// chain, so a root it lacks is fetched as Windows fetches it for any other program, rather than
// trusting only the roots a fresh machine happens to hold already.
#include <openssl/ssl.h>

#include <optional>
#include <string>

namespace lark::facilities {

// Sets the context up to verify servers against the system's trust; empty on success, otherwise
// why. The host name or address to check is the one set on each connection's verify parameters.
std::optional<std::string> use_system_trust(SSL_CTX* ctx);

}  // namespace lark::facilities
