#include "lcu/import/import_gate.hpp"

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <deque>
#include <mutex>

namespace lark::lcu {

// Free or taken, and the waiters in arrival order. Each waiter waits on a channel of its own,
// made on its own executor; leaving hands the gate straight to the first waiter. The channel is
// safe to send to from any thread, and its capacity of one keeps a hand-over that comes before
// the waiter has started to wait.
struct ImportGate::Impl {
  using Channel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;
  std::mutex mutex;
  bool taken = false;
  std::deque<std::shared_ptr<Channel>> waiters;
};

ImportGate::ImportGate() : impl_(std::make_unique<Impl>()) {}

ImportGate::~ImportGate() = default;

ImportGate::Lease& ImportGate::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    if (gate_ != nullptr) gate_->leave();
    gate_ = std::exchange(other.gate_, nullptr);
  }
  return *this;
}

ImportGate::Lease::~Lease() {
  if (gate_ != nullptr) gate_->leave();
}

boost::asio::awaitable<ImportGate::Lease> ImportGate::enter() {
  const auto executor = co_await boost::asio::this_coro::executor;
  std::shared_ptr<Impl::Channel> turn;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->taken) {
      impl_->taken = true;
      co_return Lease(this);
    }
    turn = std::make_shared<Impl::Channel>(executor, 1);
    impl_->waiters.push_back(turn);
  }
  boost::system::error_code ec;
  co_await turn->async_receive(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
  co_return Lease(this);
}

void ImportGate::leave() {
  std::shared_ptr<Impl::Channel> next;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->waiters.empty()) {
      impl_->taken = false;
      return;
    }
    next = std::move(impl_->waiters.front());
    impl_->waiters.pop_front();
  }
  next->try_send(boost::system::error_code{});
}

}  // namespace lark::lcu
