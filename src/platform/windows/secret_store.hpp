#pragma once
// The account token as one generic credential of the Windows credential store: target
// "<user>.<service>" ("session.Larkspiral"), the secret in UTF-16 little-endian without a
// terminator, kept for the user across log-on sessions.
#include <string>

#include "host/local_commands.hpp"

namespace lark::platform::windows {

class CredentialStore : public host::SecretStore {
 public:
  explicit CredentialStore(std::string service = "Larkspiral", std::string user = "session");
  Read read() override;
  Status write(std::string_view secret) override;
  Status erase() override;

  const std::wstring& target() const { return target_; }

 private:
  std::wstring target_, user_;
};

}  // namespace lark::platform::windows
