/*
 * Names each `LcuErrorKind` and builds each kind of `LcuError` through named constructors, leaving
 * empty or zero every field that the kind does not use. Only `status_code` sets `path` and
 * `status`, and only `http_unanswered` sets `unanswered`.
 */
#include "lcu/error.hpp"

namespace lark::lcu {

std::string_view lcu_error_kind_name(LcuErrorKind kind) {
  switch (kind) {
    case LcuErrorKind::NotAllowed:
      return "NotAllowed";
    case LcuErrorKind::Status:
      return "Status";
    case LcuErrorKind::Http:
      return "Http";
    case LcuErrorKind::WebSocket:
      return "WebSocket";
    case LcuErrorKind::Json:
      return "Json";
    case LcuErrorKind::Tls:
      return "Tls";
    case LcuErrorKind::InvalidRequest:
      return "InvalidRequest";
    case LcuErrorKind::NotConnected:
      return "NotConnected";
    case LcuErrorKind::Client:
      return "Client";
  }
  // A value outside the listed kinds falls back to "Http", the same as the struct's default kind.
  return "Http";
}

// The message is the method's name, one space, then the path.
LcuError LcuError::not_allowed(LcuMethod method, std::string_view path) {
  std::string text(lcu_method_name(method));
  text += ' ';
  text += path;
  return {LcuErrorKind::NotAllowed, std::move(text), {}, 0};
}

// For example, path "/x" and status 404 give the message "unexpected status 404", with the path
// and the number also kept apart for callers.
LcuError LcuError::status_code(std::string_view path, std::uint16_t status) {
  return {LcuErrorKind::Status, "unexpected status " + std::to_string(status), std::string(path),
          status};
}

LcuError LcuError::http(std::string message) {
  return {LcuErrorKind::Http, std::move(message), {}, 0};
}
LcuError LcuError::http_unanswered(std::string message) {
  return {LcuErrorKind::Http, std::move(message), {}, 0, true};
}
LcuError LcuError::websocket(std::string message) {
  return {LcuErrorKind::WebSocket, std::move(message), {}, 0};
}
LcuError LcuError::json(std::string message) {
  return {LcuErrorKind::Json, std::move(message), {}, 0};
}
LcuError LcuError::tls(std::string message) {
  return {LcuErrorKind::Tls, std::move(message), {}, 0};
}
LcuError LcuError::invalid_request(std::string message) {
  return {LcuErrorKind::InvalidRequest, std::move(message), {}, 0};
}
// Carries no message at all; the kind alone says what failed.
LcuError LcuError::not_connected() {
  return {LcuErrorKind::NotConnected, {}, {}, 0};
}
LcuError LcuError::client(std::string message) {
  return {LcuErrorKind::Client, std::move(message), {}, 0};
}

}  // namespace lark::lcu
