#pragma once
namespace lark::platform {

class Shell;

// Setup steps 4 to 6: the replay buffer and the connection slot, registered as managed state, and
// the client link's supervisor started as the one task on the pool, publishing to the page.
void start_client_link(Shell& shell);

}  // namespace lark::platform
