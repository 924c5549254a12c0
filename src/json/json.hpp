// Strict JSON reading and compact writing for the client records and command arguments.
//
// Reading: `parse` turns one complete JSON text into a generic `Value` (nlohmann::json, objects
// with their keys in ascending byte order). It is stricter than nlohmann's own parser in the ways
// the records need:
//  - a number token without fraction or exponent inside the signed 64-bit range becomes an
//    integer; above it (up to 2^64 - 1) an unsigned integer, which no integer reader accepts;
//    every other number (fractions, exponents, beyond 64 bits, and the token -0) a double, so
//    `read_int` refuses 5.0, 5e0, -0 and 2^63 while a reader that wants any number still has it;
//  - a number whose magnitude does not fit a double is refused;
//  - a repeated key keeps its last value;
//  - no byte order mark, nesting limited to `ParseOptions::max_depth`;
//  - text must be valid UTF-8 unless `ParseOptions::lossy_utf8` asks to replace bad sequences
//    (and lone surrogate escapes) with U+FFFD.
//
// Records are read with `RecordReader` from their object form or array form (see read.hpp).
// Writing (see write.hpp) is compact and escapes texts the way the client's pages expect.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lark::json {

using Value = nlohmann::json;

struct ParseOptions {
  std::size_t max_depth = 128;  // arrays and objects nested deeper than this are refused
  bool lossy_utf8 = false;      // replace malformed UTF-8 with U+FFFD instead of refusing
};

struct ParseError {
  std::string message;
  std::size_t offset = 0;  // byte offset in the text where reading stopped
};

// Reads one complete JSON value; white space (space, tab, line feed, carriage return) may surround
// it, nothing else may follow it. Never throws; returns nothing on any failure and, when `error`
// is given, says why.
std::optional<Value> parse(std::string_view text, ParseError* error = nullptr,
                           const ParseOptions& options = {});

// UTF-8 helpers for texts that come from outside JSON (process names, arguments, files).
bool is_valid_utf8(std::string_view bytes);
// Replaces every maximal ill-formed subsequence with U+FFFD; valid input comes back unchanged.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace lark::json

#include "json/read.hpp"   // IWYU pragma: export
#include "json/write.hpp"  // IWYU pragma: export
