#include <cstdlib>

#include "fakes/temp_folder.hpp"

namespace lark::fakes {

// An empty value removes the variable: the C runtime has no way to hold an empty one.
void set_env(const char* name, const std::optional<std::string>& value) {
  ::_putenv_s(name, value ? value->c_str() : "");
}

}  // namespace lark::fakes
