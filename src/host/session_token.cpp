/*
 * Implements the three session commands on top of a SecretStore and the token rule they share. A
 * token must be 32 to 128 characters from the URL-safe alphabet before it is stored or returned.
 * Store failures are reported as "store_error".
 */
#include "host/local_commands.hpp"

namespace lark::host {

bool is_valid_session_token(std::string_view token) {
  // For example, a 31-character token, or one containing '+' or '=', is refused.
  if (token.size() < 32 || token.size() > 128) return false;
  for (char c : token) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Answer session_load(SecretStore& store) {
  auto read = store.read();
  switch (read.status) {
    case SecretStore::Status::not_found:
      return Answer::null();
    case SecretStore::Status::failed:
      return Answer::error("store_error");
    case SecretStore::Status::ok:
      break;
  }
  // A stored text that breaks the rule reads as no token and stays in the store.
  if (!is_valid_session_token(read.secret)) return Answer::null();
  return Answer::success(write_json(nlohmann::json(read.secret)));
}

Answer session_store(SecretStore& store, std::string_view token) {
  // An invalid token is never written, and it answers the same "store_error" word as a failed
  // write.
  if (!is_valid_session_token(token)) return Answer::error("store_error");
  if (store.write(token) != SecretStore::Status::ok) return Answer::error("store_error");
  return Answer::null();
}

Answer session_clear(SecretStore& store) {
  // not_found counts as success, so clearing an empty store, or clearing twice, answers null each
  // time.
  if (store.erase() == SecretStore::Status::failed) return Answer::error("store_error");
  return Answer::null();
}

}  // namespace lark::host
