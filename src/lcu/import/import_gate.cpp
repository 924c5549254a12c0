#include "lcu/import/import_gate.hpp"

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace lark::lcu {

// A channel of capacity one that holds a single token: entering takes it (waiting while another
// import holds it), leaving puts it back. The channel is safe to use from any thread.
struct ImportGate::Impl {
  explicit Impl(boost::asio::any_io_executor executor) : token(std::move(executor), 1) {
    token.try_send(boost::system::error_code{});
  }
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> token;
};

ImportGate::ImportGate(boost::asio::any_io_executor executor)
    : impl_(std::make_unique<Impl>(std::move(executor))) {}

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
  boost::system::error_code ec;
  co_await impl_->token.async_receive(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
  // Only a closed channel fails, which never happens while the gate lives; do not hand out a
  // token that was never taken.
  if (ec) co_return Lease();
  co_return Lease(this);
}

void ImportGate::leave() { impl_->token.try_send(boost::system::error_code{}); }

}  // namespace lark::lcu
