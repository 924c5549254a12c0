#pragma once
// Shared pieces of the fuzz targets: splitting one input into parts, and a check that stops the
// run loudly so the fuzzer (or the corpus replay) records the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace lark::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Up to `max_parts` parts separated by NUL bytes; the last part keeps any further NULs.
inline std::vector<std::string_view> split_parts(std::string_view input, std::size_t max_parts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < max_parts) {
    auto nul = input.find('\0');
    if (nul == std::string_view::npos) break;
    parts.push_back(input.substr(0, nul));
    input.remove_prefix(nul + 1);
  }
  parts.push_back(input);
  parts.resize(max_parts);
  return parts;
}

[[noreturn]] inline void check_failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

// The program's generic values compared with their written form, so that a difference shows.
inline void require_same(const json::Value& a, const json::Value& b, const char* what,
                         const char* file, int line) {
  if (a == b) return;
  std::fprintf(stderr, "%s:%d: %s differ:\n  %s\n  %s\n", file, line, what,
               json::to_text(a).c_str(), json::to_text(b).c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace lark::fuzz

#define FUZZ_CHECK(cond) \
  ((cond) ? (void)0 : ::lark::fuzz::check_failed(#cond, __FILE__, __LINE__))
#define FUZZ_SAME(a, b) ::lark::fuzz::require_same((a), (b), #a " and " #b, __FILE__, __LINE__)
