/*
 * Runs coroutines on one worker thread that owns a single-threaded io_context. The work guard
 * keeps run from returning while the loop is idle. spawn queues each coroutine under the mutex and
 * turns an exception that escapes into a failure result for done. shutdown sets stopped_ under the
 * same mutex, so no task can slip in between spawn's check and the stop. It then drops the guard,
 * stops and joins the loop and destroys it, and with it the coroutines it still held, whose done
 * is never called.
 */
#include "facilities/task_runner.hpp"

#include <boost/asio/co_spawn.hpp>

namespace lark::facilities {

TaskRunner::TaskRunner()
    : ioc_(std::make_unique<boost::asio::io_context>(1)),
      guard_(std::make_unique<
             boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
          ioc_->get_executor())) {
  // The thread gets the raw pointer; ioc_ is reset only after this thread has been joined.
  thread_ = std::thread([ioc = ioc_.get()] { ioc->run(); });
}

TaskRunner::~TaskRunner() { shutdown(); }

void TaskRunner::spawn(std::function<boost::asio::awaitable<FacilityResult>()> work,
                       std::function<void(FacilityResult)> done) {
  std::unique_lock lock(mutex_);
  if (stopped_) {
    lock.unlock();
    // Called after the lock is released, so a done that spawns again does not deadlock on the
    // non-recursive mutex.
    return done(FacilityResult::failure("the program is quitting"));
  }
  auto shared_done = std::make_shared<std::function<void(FacilityResult)>>(std::move(done));
  boost::asio::co_spawn(
      *ioc_,
      [work = std::move(work)]() -> boost::asio::awaitable<FacilityResult> {
        co_return co_await work();
      },
      [shared_done](std::exception_ptr failure, FacilityResult result) {
        // Runs on the worker once the coroutine has finished. When an exception escaped, the
        // result holds no answer from the work and is replaced by a failure naming the exception.
        if (failure) {
          try {
            std::rethrow_exception(failure);
          } catch (const std::exception& e) {
            result = FacilityResult::failure(e.what());
          } catch (...) {
            result = FacilityResult::failure("the update failed");
          }
        }
        (*shared_done)(std::move(result));
      });
}

void TaskRunner::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    guard_.reset();
    // stop makes run return even while coroutines are still suspended on network waits.
    ioc_->stop();
  }
  // Joined outside the lock, so a task still running on the worker can take the mutex in spawn and
  // see stopped_.
  if (thread_.joinable()) thread_.join();
  // Destroying the loop destroys the coroutines it still held, with everything they own.
  ioc_.reset();
}

}  // namespace lark::facilities
