#pragma once
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "lcu/client.hpp"
#include "lcu/connection_slot.hpp"
#include "lcu/import/command_error.hpp"
#include "lcu/import/import_gate.hpp"
#include "lcu/import/import_result.hpp"
#include "lcu/import/rune_page.hpp"

namespace lark::lcu {

// Checks the request, names the page, reads the pages and the inventory, chooses the slot and
// writes the page (deleting the page it replaces first). When the new page cannot be created
// after its predecessor was deleted, or the DELETE failed and the page is gone all the same, the
// deleted page is written back. The requests to the client
// run inside the gate, one import at a time; without a gate they run unguarded.
boost::asio::awaitable<LcuResult<ImportResult>> import_rune_page(const LcuClient& client,
                                                                 const RunePageRequest& request,
                                                                 ImportGate* gate);

// The command: takes the connection first (so without a client even a bad page answers
// "not_connected"), then imports, and reduces every failure to its word.
boost::asio::awaitable<CommandResult<ImportResult>> lcu_import_runes(
    const LcuConnectionSlot& slot, RunePageRequest request, ImportGate& gate,
    std::string_view trusted_pem = league_root_pem());

}  // namespace lark::lcu
