/*
 * Checks the JSON writers. write_string and write_int append to a caller's string, to_text writes
 * a generic Value with object keys sorted, and Writer emits fields in the order it is called. The
 * last test writes a parsed value, parses that text and writes it again, and expects identical
 * output.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"

namespace lark::json {
namespace {

TEST(JsonWrite, EscapesOnlyWhatJsonRequires) {
  const struct {
    std::string text, written;
  } cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x7f", "\"\x7f\""},
      {"Vel'Koz \xC3\xB1 \xF0\x9F\x98\x80", "\"Vel'Koz \xC3\xB1 \xF0\x9F\x98\x80\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},  // never emits invalid UTF-8
  };
  for (const auto& c : cases) {
    std::string out;
    write_string(out, c.text);
    EXPECT_EQ(out, c.written);
  }
}

TEST(JsonWrite, IntegersAndGenericValues) {
  std::string out;
  write_int(out, INT64_MIN);
  out += ' ';
  write_int(out, 0);
  out += ' ';
  write_int(out, INT64_MAX);
  EXPECT_EQ(out, "-9223372036854775808 0 9223372036854775807");

  Value v = Value::object();
  v["zeta"] = 1;
  v["Alpha"] = Value::array({true, nullptr, 2.5, -3, "x"});
  v["\xC3\xA9"] = Value::object();
  // 5.0 is written with its fraction, so it parses back as a real.
  v["a"] = 5.0;
  // NaN has no JSON form and is written as null.
  v["nan"] = std::nan("");
  // Keys in ascending byte order: upper case before lower case, non-ASCII last.
  EXPECT_EQ(to_text(v),
            "{\"Alpha\":[true,null,2.5,-3,\"x\"],\"a\":5.0,\"nan\":null,\"zeta\":1,"
            "\"\xC3\xA9\":{}}");
}

// Writer keeps the order of its calls, raw() inserts its text verbatim, and a Value given to
// value() is still written with sorted keys.
TEST(JsonWrite, WriterKeepsFieldOrder) {
  std::string out;
  Writer w(out);
  w.begin_object()
      .key("kind")
      .string("status")
      .key("z")
      .integer(-1)
      .key("a")
      .begin_array()
      .begin_array()
      .end_array()
      .boolean(false)
      .null()
      .end_array()
      .key("raw")
      .raw("{\"k\":1}")
      .key("v")
      .value(Value::object({{"b", 1}, {"a", 2}}))
      .end_object();
  EXPECT_EQ(out,
            "{\"kind\":\"status\",\"z\":-1,\"a\":[[],false,null],\"raw\":{\"k\":1},"
            "\"v\":{\"a\":2,\"b\":1}}");
}

TEST(JsonWrite, RoundTripsParsedText) {
  const std::string text =
      "{\"a\":[1,-2,9223372036854775808,0.1,\"\\u00e9\\u001f\"],\"b\":{\"c\":null,\"d\":false}}";
  const auto v = parse(text);
  ASSERT_TRUE(v);
  const std::string once = to_text(*v);
  const auto again = parse(once);
  ASSERT_TRUE(again);
  EXPECT_EQ(to_text(*again), once);
  EXPECT_EQ(once,
            "{\"a\":[1,-2,9223372036854775808,0.1,\"\xC3\xA9\\u001f\"],"
            "\"b\":{\"c\":null,\"d\":false}}");
}

}  // namespace
}  // namespace lark::json
