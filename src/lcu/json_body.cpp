/*
 * Parses an answer body through the project's JSON parser, mapping a parse failure to a Json error
 * that keeps the parser's message.
 */
#include "lcu/json_body.hpp"

#include "json/json.hpp"

namespace lark::lcu {

LcuResult<nlohmann::json> read_json_body(std::string_view body) {
  if (body.empty()) return nlohmann::json(nullptr);
  json::ParseError error;
  std::optional<json::Value> value = json::parse(body, &error);
  if (!value) return LcuError::json("the answer is not JSON: " + error.message);
  return std::move(*value);
}

}  // namespace lark::lcu
