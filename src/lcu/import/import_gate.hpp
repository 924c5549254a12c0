#pragma once
#include <memory>
#include <utility>

#include <boost/asio/awaitable.hpp>

namespace lark::lcu {

// Lets one import at a time talk to the League client, so that two quick calls cannot both pick
// the same free page slot or lose an item set between two read-modify-write cycles. Waiters are
// let in in arrival order. Shared by both import commands for the life of the process.
class ImportGate {
 public:
  ImportGate();
  ~ImportGate();
  ImportGate(const ImportGate&) = delete;
  ImportGate& operator=(const ImportGate&) = delete;

  // Held while an import runs; the next waiter enters when it is destroyed.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
    Lease& operator=(Lease&& other) noexcept;
    ~Lease();

   private:
    friend class ImportGate;
    explicit Lease(ImportGate* gate) : gate_(gate) {}
    ImportGate* gate_ = nullptr;
  };

  boost::asio::awaitable<Lease> enter();

 private:
  void leave();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lark::lcu
