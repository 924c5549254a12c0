/*
 * Checks the value readers on trees built by parse. The scalar readers succeed only for the exact
 * stored kind and leave their output untouched on failure. read_positive_id accepts either the
 * signed or the unsigned storage of an id. RecordReader reads a record given as an object or as a
 * positional array, and member looks a key up after escape decoding. The helper v throws on bad
 * fixture JSON, so a typo fails loudly instead of passing as a refusal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace lark::json {
namespace {

Value v(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) throw std::runtime_error("bad test JSON: " + std::string(text));
  return *parsed;
}

// Only tokens stored as signed integers are read. 9223372036854775808 is stored unsigned,
// -9223372036854775809 as a double, and 5.0, 5e0 and -0 as reals.
TEST(JsonRead, IntegerFieldsTakeOnlyExactTokens) {
  const struct {
    const char* text;
    std::optional<std::int64_t> read;
  } cases[] = {
      {"5", 5},
      {"-5", -5},
      {"0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"5.0", std::nullopt},
      {"5e0", std::nullopt},
      {"-0", std::nullopt},
      {"\"5\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[5]", std::nullopt},
  };
  for (const auto& c : cases) {
    // 77 is a sentinel, so a failed read can be seen not to write.
    std::int64_t out = 77;
    const bool ok = read_int(v(c.text), out);
    EXPECT_EQ(ok, c.read.has_value()) << c.text;
    EXPECT_EQ(out, c.read.value_or(77)) << c.text;  // untouched on failure
  }
}

// Ids the page sends: the reader keeps small integers signed and only those above 2^63 - 1
// unsigned; both forms name the same thing.
TEST(JsonRead, PositiveIdsInEitherStoredForm) {
  // Zero, negatives, reals, strings and null give nullopt. INT64_MAX, stored signed, and
  // UINT64_MAX, stored unsigned, both come back as uint64.
  const struct {
    const char* text;
    std::optional<std::uint64_t> id;
  } cases[] = {
      {"1", 1u},
      {"9223372036854775807", 9223372036854775807u},
      {"18446744073709551615", 18446744073709551615u},
      {"0", std::nullopt},
      {"-3", std::nullopt},
      {"1.0", std::nullopt},
      {"\"1\"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_positive_id(v(c.text)), c.id) << c.text;
  // A Value built directly from a uint64 4 reads the same way, although parse would store 4 as
  // signed.
  EXPECT_EQ(read_positive_id(Value(std::uint64_t{4})), 4u);
}

TEST(JsonRead, ScalarsRefuseOtherTypes) {
  bool b = false;
  std::string s;
  double d = 0;
  EXPECT_TRUE(read_bool(v("true"), b) && b);
  EXPECT_FALSE(read_bool(v("1"), b));
  EXPECT_FALSE(read_bool(v("null"), b));
  EXPECT_TRUE(read_string(v("\"\""), s) && s.empty());
  EXPECT_FALSE(read_string(v("null"), s));
  EXPECT_TRUE(read_number(v("-0"), d) && d == 0);
  // read_number converts any numeric kind to double: 9007199254740993 is 2^53 + 1, which rounds to
  // 2^53.
  EXPECT_TRUE(read_number(v("9007199254740993"), d) && d == 9007199254740992.0);
  EXPECT_TRUE(read_number(v("1e19"), d) && d == 1e19);
  EXPECT_FALSE(read_number(v("\"1\""), d));
  // ids starts as {9} and ends as {1,2,3}, so it is replaced, not appended to. After the two
  // failing reads it is unchanged, so a list is stored only when every element is an integer.
  std::vector<std::int64_t> ids{9};
  EXPECT_TRUE(read_int_list(v("[1,2,3]"), ids));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_FALSE(read_int_list(v("[1,2.0]"), ids));
  EXPECT_FALSE(read_int_list(v("{}"), ids));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
}

struct Pair {
  std::int64_t id = 0;
  std::string name = "none";
  std::optional<std::int64_t> extra;
};

// RecordReader is told the field count, 3. Each field gives its array position and its object key.
// required fails when the field is absent; optional keeps the default when absent but fails on
// null; nullable leaves the optional empty on null. finish copies p to out only on success.
bool read_pair(const Value& val, Pair& out) {
  Pair p;
  RecordReader r(val, 3);
  r.required(0, "id", p.id, read_int)
      .optional(1, "name", p.name, read_string)
      .nullable(2, "extra", p.extra, read_int);
  return r.finish(p, out);
}

// In the object form the last occurrence of a repeated key decides: a bad first id is ignored, a
// bad last id fails. Keys match case-sensitively and unknown keys are ignored. In the array form
// trailing fields may be left out, but an array needs at least the one required field and at most
// three.
TEST(JsonRead, RecordsReadFromObjectOrArrayForm) {
  const struct {
    const char* text;
    const char* expect;  // "id/name/extra" or nullptr for a failure
  } cases[] = {
      {"{\"id\":1}", "1/none/-"},
      {"{\"name\":\"x\",\"id\":2,\"other\":null}", "2/x/-"},
      {"{\"id\":3,\"extra\":null}", "3/none/-"},
      {"{\"id\":3,\"extra\":4}", "3/none/4"},
      {"{\"id\":\"bad\",\"id\":5}", "5/none/-"},
      {"{\"id\":5,\"id\":\"bad\"}", nullptr},
      {"{\"Id\":1}", nullptr},
      {"{\"id\":1,\"name\":null}", nullptr},
      {"{\"id\":null}", nullptr},
      {"{\"id\":1,\"extra\":1.5}", nullptr},
      {"[1]", "1/none/-"},
      {"[1,\"y\",null]", "1/y/-"},
      {"[1,\"y\",7]", "1/y/7"},
      {"[1,null]", nullptr},
      {"[1,\"y\",7,8]", nullptr},
      {"[]", nullptr},
      {"null", nullptr},
      {"1", nullptr},
      {"\"id\"", nullptr},
  };
  for (const auto& c : cases) {
    Pair p;
    p.name = "untouched";
    const bool ok = read_pair(v(c.text), p);
    ASSERT_EQ(ok, c.expect != nullptr) << c.text;
    if (!ok) {
      EXPECT_EQ(p.name, "untouched") << c.text;
      continue;
    }
    const std::string got = std::to_string(p.id) + "/" + p.name + "/" +
                            (p.extra ? std::to_string(*p.extra) : std::string("-"));
    EXPECT_EQ(got, c.expect) << c.text;
  }
}

TEST(JsonRead, MemberLooksUpExactKeys) {
  const Value obj = v("{\"uri\":\"/a\",\"a\\u0062\":1}");
  ASSERT_NE(member(obj, "uri"), nullptr);
  EXPECT_NE(member(obj, "ab"), nullptr);  // escapes decoded before comparing
  EXPECT_EQ(member(obj, "URI"), nullptr);
  // Looking a key up in a non-object returns nullptr rather than failing.
  EXPECT_EQ(member(v("[1]"), "uri"), nullptr);
}

}  // namespace
}  // namespace lark::json
