#pragma once
// Stand-in until discovery's credentials record lands on this branch.
#include <cstdint>
#include <string>

namespace lark::lcu {
struct LcuCredentials {
  std::string password;
  std::uint16_t port = 0;
};
}  // namespace lark::lcu
