#include "lcu/json_body.hpp"

namespace lark::lcu {

LcuResult<nlohmann::json> read_json_body(std::string_view body) {
  if (body.empty()) return nlohmann::json(nullptr);
  nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_discarded()) return LcuError::json("the answer is not JSON");
  return value;
}

}  // namespace lark::lcu
