/*
 * Parses with strtod_l under a C locale created once and kept, so the process locale's decimal
 * separator cannot change the result.
 */
#include <locale.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "json/c_number.hpp"

namespace lark::json {

double strtod_c(const std::string& token, bool& overflow) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  errno = 0;
  const double d = strtod_l(token.c_str(), nullptr, c_locale);
  // ERANGE with a finite result is an underflow and is not reported.
  overflow = errno == ERANGE && std::isinf(d);
  return d;
}

}  // namespace lark::json
