// The parts of the main loop that are the same on every system.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/main_loop.hpp"

namespace lark::platform {
namespace {

std::atomic<std::thread::id> main_thread_id{};

}  // namespace

void MainQueue::post(std::function<void()> work) const {
  if (!open()) return;
  post_to_main([open = open_, work = std::move(work)] {
    // Closing happens on the main thread too, so nothing slips between this check and the call.
    if (open->load(std::memory_order_acquire)) work();
  });
}

void MainQueue::close() {
  open_->store(false, std::memory_order_release);
}

void mark_main_thread() {
  std::thread::id none{};
  main_thread_id.compare_exchange_strong(none, std::this_thread::get_id());
}

bool on_main_thread() {
  return main_thread_id.load() == std::this_thread::get_id();
}

#if !defined(NDEBUG) || defined(LARK_THREAD_CHECKS)
void expect_main_thread(const char* where) {
  if (on_main_thread()) return;
  std::fprintf(stderr, "%s called off the main thread\n", where);
  std::fflush(stderr);
  std::abort();
}
#endif

}  // namespace lark::platform
