/*
 * Parses with _strtod_l under a "C" locale created once and kept, so the user's decimal comma is
 * never used.
 */
#include <locale.h>
#include <stdlib.h>
#include <cerrno>
#include <cmath>

#include "json/c_number.hpp"

namespace lark::json {

double strtod_c(const std::string& token, bool& overflow) {
  static const _locale_t c_locale = _create_locale(LC_ALL, "C");
  errno = 0;
  const double d = _strtod_l(token.c_str(), nullptr, c_locale);
  // A finite ERANGE result is an underflow and passes.
  overflow = errno == ERANGE && std::isinf(d);
  return d;
}

}  // namespace lark::json
