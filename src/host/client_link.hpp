#pragma once
// The client link's shared state as the host registers it: the replay buffer (read by
// `lcu_replay`) and the connection slot (read by the client commands).
#include <memory>

#include "host/dispatch.hpp"
#include "host/managed_state.hpp"
#include "lcu/connection_slot.hpp"
#include "lcu/replay_buffer.hpp"

namespace lark::host {

class ReplayBufferSource : public ReplaySource {
 public:
  explicit ReplayBufferSource(std::shared_ptr<lcu::LcuReplayBuffer> buffer)
      : buffer_(std::move(buffer)) {}
  std::string replay_json() override { return lcu::lcu_replay_json(*buffer_); }

 private:
  std::shared_ptr<lcu::LcuReplayBuffer> buffer_;
};

struct ClientLinkState {
  std::shared_ptr<lcu::LcuReplayBuffer> latest = std::make_shared<lcu::LcuReplayBuffer>();
  std::shared_ptr<lcu::LcuConnectionSlot> slot = std::make_shared<lcu::LcuConnectionSlot>();
};

// Creates the empty buffer and slot and registers them (and the buffer as `lcu_replay` reads it).
ClientLinkState register_client_link_state(ManagedState& state);

}  // namespace lark::host
