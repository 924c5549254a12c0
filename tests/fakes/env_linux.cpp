/*
 * Sets the named environment variable, replacing any current value, or removes it when no value is
 * given.
 */
#include <cstdlib>

#include "fakes/temp_folder.hpp"

namespace lark::fakes {

void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace lark::fakes
