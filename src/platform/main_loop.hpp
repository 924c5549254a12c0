#pragma once
// The main thread's event loop (GTK on Linux, the Win32 message loop on Windows): hands work to it
// from any thread, runs and ends it, and tells which thread it belongs to.
#include <atomic>
#include <functional>
#include <memory>

namespace lark::platform {

// Queues `work` on the main loop. It is never run on the calling thread, even when that thread
// could take the loop: the work runs only when the main loop dispatches it.
void post_to_main(std::function<void()> work);

// Runs the loop on the calling (main) thread until `quit_main_loop`.
void run_main_loop();
// Ends a running loop; nothing when none runs.
void quit_main_loop();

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

// Records the calling thread as the one that owns the window system and the web view; the first
// call wins.
void mark_main_thread();
bool on_main_thread();

// Checked where the program reaches the web view: debug and test builds stop with a message when
// the caller is not the main thread; release builds check nothing.
#if !defined(NDEBUG) || defined(LARK_THREAD_CHECKS)
void expect_main_thread(const char* where);
#else
inline void expect_main_thread(const char*) {}
#endif

}  // namespace lark::platform
