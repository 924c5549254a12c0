#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "lcu/client.hpp"
#include "lcu/connection_slot.hpp"
#include "lcu/import/command_error.hpp"
#include "lcu/import/import_gate.hpp"
#include "lcu/import/import_result.hpp"
#include "lcu/import/item_set.hpp"

namespace lark::lcu {

// Checks and builds the set before any request, then reads the summoner and the whole item-sets
// document, merges, and writes the document back. Returns the title under which the set went in.
// The read-modify-write runs inside the gate, so two imports cannot overwrite each other's set.
boost::asio::awaitable<LcuResult<std::string>> import_item_set(
    const LcuClient& client, const ItemSetRequest& request, ImportGate* gate,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The command: takes the connection first, imports, and reduces every failure to its word.
boost::asio::awaitable<CommandResult<ImportResult>> lcu_import_items(
    const LcuConnectionSlot& slot, ItemSetRequest request, ImportGate& gate,
    std::string_view trusted_pem = league_root_pem());

}  // namespace lark::lcu
