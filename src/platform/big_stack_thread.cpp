/*
 * Runs a callable on a pthread with a chosen stack size, waits for it, and reports the result as a
 * variant: empty on success, ThreadFailed with the exception text, or ThreadStartFailed with the
 * text of the pthread error code.
 */
#include "platform/big_stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace lark::platform {
namespace {

// Lives on the caller's stack, which is valid only because the caller joins before returning.
struct Job {
  const std::function<void()>* body;
  const char* name;
  ThreadOutcome outcome;
};

void* thread_main(void* arg) {
  auto* job = static_cast<Job*>(arg);
  pthread_setname_np(pthread_self(), job->name);
  try {
    (*job->body)();
  } catch (const std::exception& e) {
    job->outcome = ThreadFailed{e.what()};
  } catch (...) {
    job->outcome = ThreadFailed{"unknown failure"};
  }
  return nullptr;
}

}  // namespace

ThreadOutcome run_on_thread(std::size_t stack_bytes, const char* name,
                            const std::function<void()>& body) {
  Job job{&body, name, std::monostate{}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // When the size is refused, no thread is created and that code is reported.
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, &thread_main, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return ThreadStartFailed{std::strerror(rc)};
  pthread_join(thread, nullptr);
  return job.outcome;
}

}  // namespace lark::platform
