#include "lcu/replay_buffer.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace lark::lcu {

void LcuReplayBuffer::record(const LcuEvent& event) {
  record(LcuEvent(event));
}

void LcuReplayBuffer::record(LcuEvent&& event) {
  const std::lock_guard lock(mutex_);
  if (const auto* status = std::get_if<StatusEvent>(&event.value);
      status != nullptr && status->status != LcuStatus::connected) {
    events_.clear();
  }
  std::erase_if(events_, [&](const LcuEvent& e) { return e.kind() == event.kind(); });
  events_.push_back(std::move(event));
}

std::vector<LcuEvent> LcuReplayBuffer::events() const {
  const std::lock_guard lock(mutex_);
  return events_;
}

void record_lcu_event(LcuReplayBuffer& buffer, const LcuEvent& event) {
  buffer.record(event);
}

std::string lcu_replay_json(const std::vector<LcuEvent>& events) {
  std::string out = "[";
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) out.push_back(',');
    write_lcu_event(out, events[i]);
  }
  out.push_back(']');
  return out;
}

std::string lcu_replay_json(const LcuReplayBuffer& buffer) {
  // Copy under the lock, write without it.
  return lcu_replay_json(buffer.events());
}

void publish_lcu_event(const LcuPublishContext& context, LcuEvent event) {
  // The payload is written first (never under the buffer's lock), so that the buffer can keep the
  // event itself rather than a copy; it is emitted only after the event was recorded.
  std::optional<std::string> payload;
  if (context.emitter) {
    try {
      payload = lcu_event_json(event);
    } catch (...) {
      // Out of memory: the event is still recorded, the page catches up through the buffer.
    }
  }
  if (context.buffer) context.buffer->record(std::move(event));
  if (!payload) return;
  try {
    context.emitter->emit(kLcuEventName, std::move(*payload));
  } catch (...) {
    // The page catches up through the buffer; nothing to report.
  }
}

}  // namespace lark::lcu
