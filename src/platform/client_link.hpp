#pragma once
#include <string>

#include "lcu/league_root.hpp"

namespace lark::platform {

class Shell;

// Setup steps 4 to 6: the replay buffer and the connection slot, registered as managed state, and
// the client link's supervisor started as the one task on the pool, publishing to the page.
// Sessions trust only `trusted_pem` (the League client's root in the shipped program).
// `quiet_limit_ms` above 0 replaces how long the event WebSocket may stay silent (end-to-end runs
// shorten it).
void start_client_link(Shell& shell, std::string trusted_pem = std::string(lcu::league_root_pem()),
                       long quiet_limit_ms = 0);

}  // namespace lark::platform
