/*
 * Holds the current connection details behind a mutex so that tasks can set, clear and read them
 * concurrently. get returns a copy, and lcu_client_from_slot builds a fresh client from that copy,
 * or gives not_connected when the slot is empty.
 */
#include "lcu/connection_slot.hpp"

namespace lark::lcu {

void LcuConnectionSlot::set(LcuConnection connection) {
  std::lock_guard lock(mutex_);
  value_ = std::move(connection);
}

void LcuConnectionSlot::clear() {
  std::lock_guard lock(mutex_);
  value_.reset();
}

std::optional<LcuConnection> LcuConnectionSlot::get() const {
  std::lock_guard lock(mutex_);
  // The copy is made under the lock, so a reader never sees a half-written update.
  return value_;
}

void set_lcu_connection(LcuConnectionSlot& slot, const LcuCredentials& credentials) {
  slot.set(LcuConnection{credentials.password, credentials.port});
}

void clear_lcu_connection(LcuConnectionSlot& slot) {
  slot.clear();
}

LcuResult<LcuClient> lcu_client_from_slot(const LcuConnectionSlot& slot,
                                          std::string_view trusted_pem) {
  std::optional<LcuConnection> connection = slot.get();
  // An empty slot fails before any client is built.
  if (!connection) return LcuError::not_connected();
  return build_lcu_client(LcuCredentials{std::move(connection->password), connection->port},
                          trusted_pem);
}

}  // namespace lark::lcu
