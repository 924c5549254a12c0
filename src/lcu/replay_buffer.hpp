// The replay buffer (the latest event of each kind, in arrival order) and the one publish step
// that records an event and then emits it to the page as "lcu-event".
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/events.hpp"

namespace lark::lcu {

class LcuReplayBuffer {
 public:
  // A status other than connected empties the buffer first; an event replaces the stored one of
  // its kind and goes to the end.
  void record(const LcuEvent& event);
  // The same, keeping the event itself instead of a copy.
  void record(LcuEvent&& event);
  // A copy of the events in buffer order, taken under the lock.
  std::vector<LcuEvent> events() const;

 private:
  mutable std::mutex mutex_;
  std::vector<LcuEvent> events_;  // at most one per kind
};

void record_lcu_event(LcuReplayBuffer& buffer, const LcuEvent& event);

// The answer of `lcu_replay`: the buffer's events as one compact JSON array ("[]" when empty).
std::string lcu_replay_json(const LcuReplayBuffer& buffer);
std::string lcu_replay_json(const std::vector<LcuEvent>& events);

// Carries an event to every listener of the page. The window host implements it; it may be
// called from any thread and must not block on the caller's locks.
class LcuEventEmitter {
 public:
  virtual ~LcuEventEmitter() = default;
  // `payload` is the event's compact JSON text. A failure is the emitter's own business.
  virtual void emit(std::string_view event_name, std::string payload) = 0;
};

// What publishing needs: where to emit, and the buffer to record in.
struct LcuPublishContext {
  std::shared_ptr<LcuEventEmitter> emitter;  // may be empty: the event is only recorded
  std::shared_ptr<LcuReplayBuffer> buffer;
};

// Records the event, then (outside the buffer's lock) emits it as "lcu-event". A failed emit is
// neither reported nor retried; the buffer keeps the event for a later `lcu_replay`.
void publish_lcu_event(const LcuPublishContext& context, LcuEvent event);

}  // namespace lark::lcu
