#pragma once
// One worker thread with its own event loop for the facilities' network work (update checks and
// downloads), so the host's main thread never waits on the network. The host shuts it down when
// the program quits: every task still running is cancelled and the thread joined.
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include "facilities/updater.hpp"

namespace lark::facilities {

class TaskRunner {
 public:
  TaskRunner();
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Runs `work` on the worker; `done` gets its result there, once the work's own state is gone.
  // A task cancelled by `shutdown` never calls `done`; one spawned after it fails at once.
  void spawn(std::function<boost::asio::awaitable<FacilityResult>()> work,
             std::function<void(FacilityResult)> done);

  // Cancels what is running (its coroutines are destroyed, which closes their connections and
  // removes their files) and joins the worker. Idempotent; never call it from the worker itself.
  void shutdown();

 private:
  std::mutex mutex_;
  std::unique_ptr<boost::asio::io_context> ioc_;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard_;
  std::thread thread_;
  bool stopped_ = false;
};

}  // namespace lark::facilities
