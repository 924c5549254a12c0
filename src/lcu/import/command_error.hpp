#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "lcu/error.hpp"

namespace lark::lcu {

// The error words of the commands that reach the League client or the game.
enum class CommandErrorKind : std::uint8_t { ClientError, InvalidRequest, NotConnected };

// "client_error", "invalid_request", "not_connected".
std::string_view command_error_word(CommandErrorKind kind);

// `InvalidRequest` and `NotConnected` keep their meaning; every other failure is the client's.
// The error's message is dropped here: the interface receives the word alone.
CommandErrorKind to_command_error(const LcuError& error);

// The answer of a command: its value or one error word.
template <class T>
class CommandResult {
 public:
  CommandResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  CommandResult(CommandErrorKind error) : v_(std::in_place_index<1>, error) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  CommandErrorKind error() const { return std::get<1>(v_); }

 private:
  std::variant<T, CommandErrorKind> v_;
};

}  // namespace lark::lcu
