#pragma once
// Runs one function on a thread of its own with a given stack size and waits for it.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <variant>

namespace lark::platform {

struct ThreadStartFailed {
  std::string system_error;
};
struct ThreadFailed {
  std::string what;
};
using ThreadOutcome = std::variant<std::monostate, ThreadStartFailed, ThreadFailed>;

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

ThreadOutcome run_on_thread(std::size_t stack_bytes, const char* name,
                            const std::function<void()>& body);

}  // namespace lark::platform
