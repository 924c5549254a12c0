#pragma once
// The account token in the Secret Service (libsecret): service "Larkspiral", user "session".
// Never unlocks or creates a collection, so no keyring prompt can block the window.
#include "host/local_commands.hpp"

namespace lark::platform {

class SecretServiceStore : public host::SecretStore {
 public:
  Read read() override;
  Status write(std::string_view secret) override;
  Status erase() override;
};

}  // namespace lark::platform
