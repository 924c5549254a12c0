/*
 * Registers the replay buffer, a ReplaySource reading that same buffer, and the connection slot as
 * managed state.
 */
#include "host/client_link.hpp"

namespace lark::host {

ClientLinkState register_client_link_state(ManagedState& state) {
  ClientLinkState link;
  state.manage(link.latest);
  state.manage<ReplaySource>(std::make_shared<ReplayBufferSource>(link.latest));
  state.manage(link.slot);
  return link;
}

}  // namespace lark::host
