#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lcu/client.hpp"
#include "lcu/discovery.hpp"
#include "lcu/error.hpp"
#include "lcu/league_root.hpp"

namespace lark::lcu {

// The connection of the current session: what the commands use to reach the League client.
struct LcuConnection {
  std::string password;
  std::uint16_t port = 0;
};

// One `LcuConnection` or nothing, behind a mutex held only to copy a value in or out. Shared
// (std::shared_ptr) by the supervisor, its only writer, and every command.
class LcuConnectionSlot {
 public:
  void set(LcuConnection connection);
  void clear();
  std::optional<LcuConnection> get() const;

 private:
  mutable std::mutex mutex_;
  std::optional<LcuConnection> value_;
};

void set_lcu_connection(LcuConnectionSlot& slot, const LcuCredentials& credentials);
void clear_lcu_connection(LcuConnectionSlot& slot);

// A client for the slot's connection, or `NotConnected` when the slot is empty. The lock is
// released before the client is built.
LcuResult<LcuClient> lcu_client_from_slot(const LcuConnectionSlot& slot,
                                          std::string_view trusted_pem = league_root_pem());

}  // namespace lark::lcu
