#pragma once
// The registry of managed values, one per type, created at start and kept for the life of the
// process. Commands look their state up by type; a missing value is the dispatch's rejection.
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace lark::host {

class ManagedState {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    values_.try_emplace(std::type_index(typeid(T)), std::move(value));
  }

  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace lark::host
