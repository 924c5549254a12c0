#pragma once
#include <cstdint>
#include <string_view>

namespace lark::lcu {

// The request methods that the local API client sends.
enum class LcuMethod : std::uint8_t { GET = 0, POST = 1, PUT = 2, DELETE = 3 };

constexpr std::string_view lcu_method_name(LcuMethod method) {
  switch (method) {
    case LcuMethod::GET:
      return "GET";
    case LcuMethod::POST:
      return "POST";
    case LcuMethod::PUT:
      return "PUT";
    case LcuMethod::DELETE:
      return "DELETE";
  }
  return "GET";
}

}  // namespace lark::lcu
