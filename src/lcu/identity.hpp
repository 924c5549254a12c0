#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "json/json.hpp"
#include "lcu/client.hpp"
#include "lcu/connection_slot.hpp"
#include "lcu/import/command_error.hpp"

namespace lark::lcu {

// The account signed in to the League client.
struct LocalIdentity {
  std::string puuid;
  std::string gameName;
  std::string tagLine;
  friend bool operator==(const LocalIdentity&, const LocalIdentity&) = default;
};

// All three texts are required (object form, or an array of exactly the three).
std::optional<LocalIdentity> read_local_identity(const json::Value& v);
// Usable: neither "puuid" nor "gameName" empty; nothing is trimmed.
bool is_usable_identity(const LocalIdentity& identity);
// {"puuid":…,"gameName":…,"tagLine":…} or null.
std::string write_local_identity(const std::optional<LocalIdentity>& identity);

// The command: the current summoner, null when the client has no usable signed-in account.
boost::asio::awaitable<CommandResult<std::optional<LocalIdentity>>> lcu_local_identity(
    const LcuConnectionSlot& slot, std::string_view trusted_pem = league_root_pem());

}  // namespace lark::lcu
