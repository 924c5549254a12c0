// Compact JSON writing: no blanks or line breaks. Texts escape only the quotation mark, the
// reverse solidus and U+0000..U+001F (\b \t \n \f \r, else \u00xx in lower case); everything else,
// U+007F and non-ASCII included, is written as UTF-8. Malformed UTF-8 in a text is written as
// U+FFFD so the output is always valid JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lark::json {

using Value = nlohmann::json;

void write_string(std::string& out, std::string_view text);
void write_int(std::string& out, std::int64_t n);
void write_bool(std::string& out, bool b);
// A generic value: objects with their keys in ascending byte order, integers in decimal, doubles
// in their shortest exact form (always with a fraction or exponent), non-finite doubles as null.
void write_value(std::string& out, const Value& v);
std::string to_text(const Value& v);

// Writes a record field by field in the order of the calls, placing "," and ":" itself.
//
//   json::Writer w(out);
//   w.begin_object().key("kind").string("status").key("region").null().end_object();
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);
  Writer& string(std::string_view s);
  Writer& integer(std::int64_t n);
  Writer& boolean(bool b);
  Writer& null();
  Writer& value(const Value& v);
  // Text that is already one complete JSON value (e.g. written by another writer).
  Writer& raw(std::string_view json_text);

  std::string& out() { return out_; }

 private:
  void before_value();

  std::string& out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool after_key_ = false;
};

}  // namespace lark::json
