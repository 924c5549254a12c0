#pragma once
// One answer to one page call: a success value or an error value, both as compact JSON text.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lark::host {

struct Answer {
  bool ok = true;
  std::string value;  // compact JSON text

  static Answer success(std::string json_text) { return {true, std::move(json_text)}; }
  static Answer null() { return {true, "null"}; }
  // An error word of a command, or a host text: always a bare JSON string.
  static Answer error(std::string_view text);
};

// Compact JSON of a generic value; invalid UTF-8 in strings becomes U+FFFD instead of throwing.
std::string write_json(const nlohmann::json& value);

// Takes exactly one answer; later answers are ignored so a call can never be answered twice.
class Responder {
 public:
  Responder() = default;
  explicit Responder(std::function<void(Answer)> send) : send_(std::move(send)) {}
  void operator()(Answer answer) {
    if (!send_) return;
    auto send = std::move(send_);
    send_ = nullptr;
    send(std::move(answer));
  }
  bool answered() const { return !send_; }

 private:
  std::function<void(Answer)> send_;
};

// The host's own rejection texts (not error words).
std::string command_not_found_text(std::string_view name);
std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view expected);
std::string missing_state_text(std::string_view command, std::string_view key);

}  // namespace lark::host
