#pragma once
// Hands work to the GTK main loop from any thread, and tells which thread that loop belongs to.
#include <atomic>
#include <functional>
#include <memory>

namespace lark::platform {

// Queues `work` on the default main context. It is never run on the calling thread, even when
// that thread could take the context: the work runs only when the main loop dispatches it.
void post_to_main(std::function<void()> work);

// The main loop's work for one owner. Once closed (the loop has ended, or the owner is going),
// work still queued and work posted later is dropped on the main thread without running.
class MainQueue {
 public:
  void post(std::function<void()> work) const;
  // Main thread only.
  void close();
  bool open() const { return open_->load(std::memory_order_acquire); }

 private:
  std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
};

// Records the calling thread as the one that owns GTK and WebKit; the first call wins.
void mark_main_thread();
bool on_main_thread();

// Checked where the program reaches WebKit: debug and test builds stop with a message when the
// caller is not the main thread; release builds check nothing.
#if !defined(NDEBUG) || defined(LARK_THREAD_CHECKS)
void expect_main_thread(const char* where);
#else
inline void expect_main_thread(const char*) {}
#endif

}  // namespace lark::platform
