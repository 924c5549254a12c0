#pragma once
// strtod in the "C" locale, whatever the process locale is (GTK switches to the user's). Each
// system's C library names its locale-taking strtod differently.
#include <string>

namespace lark::json {

// `overflow`: the number is too large for a double (an underflow is not an error).
double strtod_c(const std::string& token, bool& overflow);

}  // namespace lark::json
