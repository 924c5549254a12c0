#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

#include "lcu/error.hpp"

namespace lark::lcu {

// An answer body as one JSON value: empty gives null; white space around the value is allowed,
// anything after it is refused (`Json`).
LcuResult<nlohmann::json> read_json_body(std::string_view body);

}  // namespace lark::lcu
