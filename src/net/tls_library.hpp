#pragma once
// Starts the TLS library before anything else uses it.

namespace lark::net {

// On Windows OpenSSL is started with configuration loading off: its configuration folder is not
// one the user controls, and a configuration file can load code into the program. Later requests
// to load a configuration are then ignored by the library. Elsewhere the system's own (root-owned)
// configuration applies as usual. False when the library cannot start.
bool start_tls_library();

}  // namespace lark::net
