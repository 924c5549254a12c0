#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "lcu/method.hpp"

namespace lark::lcu {

// The variants of a failed client request, in their fixed order.
enum class LcuErrorKind : std::uint8_t {
  NotAllowed,
  Status,
  Http,
  WebSocket,
  Json,
  Tls,
  InvalidRequest,
  NotConnected,
  Client,
};

std::string_view lcu_error_kind_name(LcuErrorKind kind);

// The failure of one client request, of building a client, or of a command's work on the client.
// `message` never holds a password or an authorisation value; `path` and `status` are set for
// `Status` only. `unanswered` marks an `Http` failure where the client took the request and the
// time limit passed before its answer was in: the client is there, only slow or stuck on that one
// resource, unlike a refused, reset or failed TLS connection.
struct LcuError {
  LcuErrorKind kind = LcuErrorKind::Http;
  std::string message;
  std::string path;
  std::uint16_t status = 0;
  bool unanswered = false;

  static LcuError not_allowed(LcuMethod method, std::string_view path);
  static LcuError status_code(std::string_view path, std::uint16_t status);
  static LcuError http(std::string message);
  static LcuError http_unanswered(std::string message);
  static LcuError websocket(std::string message);
  static LcuError json(std::string message);
  static LcuError tls(std::string message);
  static LcuError invalid_request(std::string message);
  static LcuError not_connected();
  static LcuError client(std::string message);

  friend bool operator==(const LcuError&, const LcuError&) = default;
};

// A value or an `LcuError`: errors are values here, never exceptions.
template <class T>
class LcuResult {
 public:
  LcuResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  LcuResult(LcuError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const LcuError& error() const { return std::get<1>(v_); }
  LcuError&& take_error() { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, LcuError> v_;
};

using LcuStatusResult = LcuResult<std::monostate>;

}  // namespace lark::lcu
