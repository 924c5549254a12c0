#pragma once
// The four asynchronous commands that talk to the League client or the game, as the dispatch's
// slots: each reads its own state and arguments inside its task, then runs its body.
#include <string>

#include "host/dispatch.hpp"
#include "lcu/league_root.hpp"

namespace lark::host {

// Client sessions and the live game trust only `trusted_pem` (the League root when shipped).
AsyncCommands client_commands(std::string trusted_pem = std::string(lcu::league_root_pem()));

}  // namespace lark::host
