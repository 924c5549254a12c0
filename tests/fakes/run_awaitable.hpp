/*
 * Drives an asio coroutine to its end from plain test code: each call spawns the task on its own
 * io_context with a handler that keeps any exception, runs the context until no work remains, then
 * rethrows that exception or returns the value.
 */
#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <optional>
#include <utility>

namespace lark::fakes {

// Runs one coroutine to its end on a fresh io_context and returns its value.
template <class T>
T run_awaitable(boost::asio::awaitable<T> task) {
  boost::asio::io_context ioc;
  // The optional lets T lack a default constructor; it is filled only when the task returns
  // without throwing.
  std::optional<T> out;
  std::exception_ptr failure;
  boost::asio::co_spawn(
      ioc, [&]() -> boost::asio::awaitable<void> { out.emplace(co_await std::move(task)); },
      [&](std::exception_ptr e) { failure = e; });
  ioc.run();
  if (failure) std::rethrow_exception(failure);
  return std::move(*out);
}

inline void run_awaitable(boost::asio::awaitable<void> task) {
  boost::asio::io_context ioc;
  std::exception_ptr failure;
  boost::asio::co_spawn(ioc, std::move(task), [&](std::exception_ptr e) { failure = e; });
  ioc.run();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace lark::fakes
