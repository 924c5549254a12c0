/*
 * Records each event handed to an lcu::LcuEventEmitter. Names and payloads go into two lists,
 * index for index, under one mutex, and the getters return copies so a test can read while other
 * threads emit.
 */
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/replay_buffer.hpp"

namespace lark::fakes {

// Keeps every emitted payload, in order; an optional hook runs on each emit.
class RecordingEmitter : public lcu::LcuEventEmitter {
 public:
  void emit(std::string_view event_name, std::string payload) override {
    // The hook runs before the lock is taken, so it may call payloads() or names() without
    // deadlocking.
    if (on_emit) on_emit(payload);
    std::lock_guard lock(mutex_);
    names_.emplace_back(event_name);
    payloads_.push_back(std::move(payload));
  }
  std::vector<std::string> payloads() const {
    std::lock_guard lock(mutex_);
    return payloads_;
  }
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }

  std::function<void(const std::string&)> on_emit;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
  std::vector<std::string> payloads_;
};

}  // namespace lark::fakes
