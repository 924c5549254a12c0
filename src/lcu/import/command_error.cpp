/*
 * Gives each command error the word the interface receives, and narrows LCU errors to those three
 * kinds.
 */
#include "lcu/import/command_error.hpp"

namespace lark::lcu {

std::string_view command_error_word(CommandErrorKind kind) {
  switch (kind) {
    case CommandErrorKind::InvalidRequest:
      return "invalid_request";
    case CommandErrorKind::NotConnected:
      return "not_connected";
    case CommandErrorKind::ClientError:
      // Leaving the switch makes "client_error" the answer for ClientError and for any value
      // outside the enum.
      break;
  }
  return "client_error";
}

CommandErrorKind to_command_error(const LcuError& error) {
  switch (error.kind) {
    case LcuErrorKind::InvalidRequest:
      return CommandErrorKind::InvalidRequest;
    case LcuErrorKind::NotConnected:
      return CommandErrorKind::NotConnected;
    default:
      return CommandErrorKind::ClientError;
  }
}

}  // namespace lark::lcu
