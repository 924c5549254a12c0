/*
 * Builds the host's answer values and rejection texts: an error text is wrapped as a JSON string,
 * and JSON values are written compactly, with invalid UTF-8 replaced rather than thrown on.
 */
#include "host/answer.hpp"

namespace lark::host {

Answer Answer::error(std::string_view text) {
  // The text becomes a JSON string, so it arrives quoted and escaped; for example `a"b` is sent as
  // "a\"b".
  return {false, write_json(nlohmann::json(std::string(text)))};
}

std::string write_json(const nlohmann::json& value) {
  // An indent of -1 writes no whitespace at all, and the replace handler puts U+FFFD where a
  // string holds invalid UTF-8.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view expected) {
  return "invalid argument `" + std::string(key) + "` of command " + std::string(command) +
         ": expected " + std::string(expected);
}

std::string missing_state_text(std::string_view command, std::string_view key) {
  return "state `" + std::string(key) + "` of command " + std::string(command) +
         " is not managed";
}

}  // namespace lark::host
