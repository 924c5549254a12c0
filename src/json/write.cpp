/*
 * Writes compact JSON in two ways: write_value recursively for a whole Value, and Writer call by
 * call for a record, both built on write_string, write_int and write_bool. Writer keeps one flag
 * per open container in first_, plus after_key_, to decide where commas go. Callers must pair each
 * begin with an end and follow each key with exactly one value; Writer checks neither.
 */
#include "json/write.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "json/utf8.hpp"

namespace lark::json {

void write_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    // The longest run that needs no escaping is found first so it can be appended in one piece.
    std::size_t run = i;
    while (run < text.size()) {
      const auto c = static_cast<unsigned char>(text[run]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++run;
    }
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    // Non-ASCII bytes go through utf8_sequence, and malformed parts are replaced, so the output is
    // always valid UTF-8.
    if (c >= 0x80) {
      std::size_t bad = 0;
      const std::size_t n = detail::utf8_sequence(text, i, bad);
      if (n == 0) {
        out.append(detail::kReplacement);
        i += bad;
      } else {
        out.append(text.data() + i, n);
        i += n;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\r':
        out.append("\\r");
        break;
      default:
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.push_back('"');
}

void write_int(std::string& out, std::int64_t n) {
  // 24 bytes holds the 20 characters of the most negative int64.
  std::array<char, 24> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), n);
  out.append(buf.data(), r.ptr);
}

void write_bool(std::string& out, bool b) {
  out.append(b ? "true" : "false");
}

namespace {

void write_double(std::string& out, double d) {
  // JSON has no NaN or infinity.
  if (!std::isfinite(d)) {
    out.append("null");
    return;
  }
  std::array<char, 32> buf{};
  // to_chars without a format gives the shortest text that reads back to the same double.
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), d);
  const std::string_view text(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
  // For example, 3.0 prints as "3" and gets ".0", while 1e20 prints as "1e+20" and is left as it
  // is.
  out.append(text);
  // Keep a double a double when it is read back.
  if (text.find_first_of(".e") == std::string_view::npos) out.append(".0");
}

}  // namespace

void write_value(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
      out.append("null");
      return;
    case Value::value_t::boolean:
      write_bool(out, v.get_ref<const Value::boolean_t&>());
      return;
    case Value::value_t::number_integer:
      write_int(out, v.get_ref<const Value::number_integer_t&>());
      return;
    case Value::value_t::number_unsigned: {
      // Unsigned values above the signed maximum would not fit write_int. UINT64_MAX has 20
      // digits.
      std::array<char, 24> buf{};
      const auto r = std::to_chars(buf.data(), buf.data() + buf.size(),
                                   v.get_ref<const Value::number_unsigned_t&>());
      out.append(buf.data(), r.ptr);
      return;
    }
    case Value::value_t::number_float:
      write_double(out, v.get_ref<const Value::number_float_t&>());
      return;
    case Value::value_t::string:
      write_string(out, v.get_ref<const Value::string_t&>());
      return;
    case Value::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Value& e : v.get_ref<const Value::array_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        // Recursion depth equals the nesting depth of the value.
        write_value(out, e);
      }
      out.push_back(']');
      return;
    }
    case Value::value_t::object: {
      // std::map keeps the keys in ascending byte order.
      out.push_back('{');
      bool first = true;
      for (const auto& [k, e] : v.get_ref<const Value::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, k);
        out.push_back(':');
        write_value(out, e);
      }
      out.push_back('}');
      return;
    }
    case Value::value_t::binary:
      out.append("null");  // never produced by the reader
      return;
  }
}

std::string to_text(const Value& v) {
  std::string out;
  write_value(out, v);
  return out;
}

// After a key the colon is already written, so no comma is added. Otherwise each value except a
// container's first gets a comma. At top level (first_ empty) nothing is added, so successive
// top-level values run together.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_.push_back(',');
    first_.back() = false;
  }
}

Writer& Writer::begin_object() {
  before_value();
  out_.push_back('{');
  first_.push_back(true);
  return *this;
}

Writer& Writer::end_object() {
  out_.push_back('}');
  // A matching begin_object must be open; first_ must not be empty.
  first_.pop_back();
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_.push_back('[');
  first_.push_back(true);
  return *this;
}

Writer& Writer::end_array() {
  out_.push_back(']');
  first_.pop_back();
  return *this;
}

Writer& Writer::key(std::string_view k) {
  // A key counts as the container's item for comma placement, and after_key_ then keeps its value
  // from adding another.
  before_value();
  write_string(out_, k);
  out_.push_back(':');
  after_key_ = true;
  return *this;
}

Writer& Writer::string(std::string_view s) {
  before_value();
  write_string(out_, s);
  return *this;
}

Writer& Writer::integer(std::int64_t n) {
  before_value();
  write_int(out_, n);
  return *this;
}

Writer& Writer::boolean(bool b) {
  before_value();
  write_bool(out_, b);
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_.append("null");
  return *this;
}

Writer& Writer::value(const Value& v) {
  before_value();
  write_value(out_, v);
  return *this;
}

Writer& Writer::raw(std::string_view json_text) {
  before_value();
  // json_text is appended as it is, so it must already be exactly one value.
  out_.append(json_text);
  return *this;
}

}  // namespace lark::json
