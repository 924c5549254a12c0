#pragma once
#include <cstdint>
#include <string_view>

namespace lark::lcu {

// The request methods that the local API client sends. `Delete`: Windows' headers define a DELETE
// macro.
enum class LcuMethod : std::uint8_t { GET = 0, POST = 1, PUT = 2, Delete = 3 };

constexpr std::string_view lcu_method_name(LcuMethod method) {
  switch (method) {
    case LcuMethod::GET:
      return "GET";
    case LcuMethod::POST:
      return "POST";
    case LcuMethod::PUT:
      return "PUT";
    case LcuMethod::Delete:
      return "DELETE";
  }
  return "GET";
}

}  // namespace lark::lcu
