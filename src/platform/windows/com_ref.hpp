#pragma once
// A counted reference to a COM object, and a small COM object of ours for WebView2's one-method
// handler interfaces.
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <utility>

namespace lark::platform::windows {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already holds.
  static ComRef adopt(T* object) {
    ComRef out;
    out.object_ = object;
    return out;
  }
  ComRef(const ComRef& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef& operator=(ComRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComRef() { reset(); }

  void reset() {
    if (auto* object = std::exchange(object_, nullptr)) object->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For out parameters: drops the current object first.
  T** put() {
    reset();
    return &object_;
  }

 private:
  T* object_ = nullptr;
};

// The IUnknown part of a COM object of ours that implements one interface: it answers
// QueryInterface for IUnknown and `Interface` only, and the last Release deletes the `Derived`.
// Created with one reference, which the creator adopts.
template <class Derived, class Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::kIid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 private:
  std::atomic<ULONG> references_{1};
};

// Implements `Interface`, whose one own method is `Invoke(Args...)`, with a function.
template <class Interface, class... Args>
class Callback final : public ComObject<Callback<Interface, Args...>, Interface> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  static ComRef<Interface> make(Function function) {
    // Counted, not owned: the last Release deletes it.
    return ComRef<Interface>::adopt(new Callback(std::move(function)));
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    return function_ ? function_(args...) : S_OK;
  }

 private:
  explicit Callback(Function function) : function_(std::move(function)) {}
  Function function_;
};

}  // namespace lark::platform::windows
