#include <cstdio>

#include "net/tls_library.hpp"
#include "platform/app.hpp"
#include "platform/app_shell.hpp"

int main(int argc, char** argv) {
  // Before anything else reaches TLS, so that no configuration file is read on the way.
  if (!lark::net::start_tls_library()) {
    std::fputs("cannot start the TLS library\n", stderr);
    return lark::platform::kFatalExit;
  }
  return lark::platform::run(argc, argv);
}
