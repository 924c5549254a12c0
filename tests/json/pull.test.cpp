/*
 * Checks the streaming PullReader against the tree parser `parse`. pull_value rebuilds a Value by
 * recursing on peek(), consuming exactly one value per call, so acceptance, refusal and the
 * resulting values can be compared text by text; skips checks that skipping a whole value accepts
 * the same texts. Inside containers, next_key or next_element precedes each member and returns
 * false at the end or on an error, with failed() telling the two apart. A typed read that meets
 * another kind consumes that value and returns false without stopping the reader, while malformed
 * text sets failed().
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "json/json.hpp"
#include "json/pull.hpp"

namespace lark::json {
namespace {

// Builds a generic value through the pull reader, so that it can be compared with `parse`.
bool pull_value(PullReader& r, Value& out) {
  // peek only classifies the next value; each branch below consumes exactly one value, so the
  // caller's next_key or next_element loop stays in step.
  switch (r.peek()) {
    case Token::object: {
      out = Value::object();
      r.begin_object();
      std::string_view key;
      // next_key returns false both at the closing brace and on an error, which is why failed()
      // decides the result after the loop.
      while (r.next_key(key)) {
        Value v;
        if (!pull_value(r, v)) return false;
        // Assigning by key makes a repeated key keep its last value, matching what parse keeps.
        out[std::string(key)] = std::move(v);
      }
      return !r.failed();
    }
    case Token::array: {
      out = Value::array();
      r.begin_array();
      while (r.next_element()) {
        Value v;
        if (!pull_value(r, v)) return false;
        out.push_back(std::move(v));
      }
      return !r.failed();
    }
    case Token::string: {
      std::string s;
      if (!r.read_string(s)) return false;
      out = std::move(s);
      return true;
    }
    case Token::number: {
      Number n;
      if (!r.read_number(n)) return false;
      // Exactly one kind is set. The signed, unsigned and real split mirrors how parse stores
      // numbers, so -0 stays a real and compares equal, and 9223372036854775808 stays unsigned.
      if (n.kind == Number::Kind::integer) out = n.integer;
      if (n.kind == Number::Kind::unsigned_integer) out = n.unsigned_integer;
      if (n.kind == Number::Kind::real) out = n.real;
      return true;
    }
    case Token::boolean: {
      bool b = false;
      if (!r.read_bool(b)) return false;
      out = b;
      return true;
    }
    // null has no typed read here, so skip consumes it and reports whether the text around it was
    // well formed.
    case Token::null:
      out = nullptr;
      return r.skip();
    case Token::invalid:
      break;
  }
  // An invalid token goes to skip, whose result becomes this value's result.
  return r.skip();
}

std::optional<Value> pull_text(std::string_view text, const ParseOptions& options) {
  PullReader r(text, options);
  Value v;
  // The short-circuit order means end_text runs only after a complete value; it is what refuses
  // trailing text such as {} x.
  if (!r.begin_text() || !pull_value(r, v) || !r.end_text()) return std::nullopt;
  return v;
}

bool skips(std::string_view text, const ParseOptions& options) {
  PullReader r(text, options);
  // Same framing as pull_text, but the value is skipped whole, so only acceptance can be compared.
  return r.begin_text() && r.skip() && r.end_text();
}

// Every rule of the strict reader, in texts that it accepts and refuses: the pull reader, whether
// it skips a value or reads it, must agree with `parse` on each, in both UTF-8 modes.
TEST(PullReader, AcceptsAndRefusesWhatParseDoes) {
  // The first rows are meant to be accepted and the rest refused. The last two rows nest four
  // deep, so under the depth limit of 3 used below both readers must refuse them, while under 128
  // they pass.
  const std::string texts[] = {
      "{}", "[]", " [ 1 , 2 ] ", "\t\r\n{\"a\" : [true,false,null]}\n", "{\"a\":1,\"a\":[2]}",
      R"({"a\u0000b":"\ud83d\ude00\u00e9\/\b\f\n\r\t\"\\"})", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"",
      "0", "-0", "-0.0", "5.0", "5e0", "1E+2", "1e-400", "9223372036854775807",
      "-9223372036854775808", "9223372036854775808", "18446744073709551615", "18446744073709551616",
      "1e308", "1.7976931348623157e308", std::string(308, '9'), "0." + std::string(400, '0') + "1e400",
      // and some that it refuses
      "", " ", "\xEF\xBB\xBF{}", "{} x", "[1,]", "[,1]", "{\"a\"}", "{\"a\":}", "{,}", "{\"a\":1,}",
      "{1:2}", "[1 2]", "01", "-", "-a", "1.", ".5", "1e", "1e+", "+1", "NaN", "Infinity", "tru",
      "nul", "falsey", "1e309", "-1e400", std::string(309, '9'), "1" + std::string(400, '0') + "e-100",
      "\"abc", "\"a\x01\"", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"", "\"\\ud800\"", "\"\\udc00\"",
      "\"\\ud800\\u0041\"", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"",
      "\"\xFF\"", "{\"\xFF\":1}", "[\"\\ud800\\ud800\\udc00\"]", "[[[[]]]]", "[{\"a\":[{}]}]",
  };
  // Every text runs in both UTF-8 modes and under both depth limits. Lossy mode can turn a refusal
  // such as a bare \xFF byte into an accepted text, and the readers must still agree.
  for (const bool lossy : {false, true}) {
    for (const std::size_t depth : {std::size_t{128}, std::size_t{3}}) {
      ParseOptions options;
      options.lossy_utf8 = lossy;
      options.max_depth = depth;
      for (const std::string& text : texts) {
        const auto parsed = parse(text, nullptr, options);
        EXPECT_EQ(skips(text, options), parsed.has_value()) << text << " lossy " << lossy;
        const auto pulled = pull_text(text, options);
        ASSERT_EQ(pulled.has_value(), parsed.has_value()) << text << " lossy " << lossy;
        if (parsed) {
          EXPECT_EQ(*pulled, *parsed) << text;
          // to_text is compared as well as the values because value equality alone is not relied
          // on to separate -0.0 from 0.
          EXPECT_EQ(to_text(*pulled), to_text(*parsed)) << text;  // tells -0.0 from 0
        }
      }
    }
  }
}

// Reading asks for one kind: another kind gives false without stopping the reader, a text that is
// no JSON stops it.
TEST(PullReader, TypedReadsConsumeEveryValue) {
  // Ten elements of mixed kinds, so that each typed read meets either its own kind or another one;
  // -12 is last.
  PullReader r(R"([7, -0, 5.0, 2.5, "x", {"k":[1,{}]}, true, null, 9223372036854775808, -12])");
  ASSERT_TRUE(r.begin_text() && r.begin_array());
  std::int64_t i = 0;
  double d = 0;
  std::string s;
  bool b = false;
  ASSERT_TRUE(r.next_element() && r.read_int(i));
  EXPECT_EQ(i, 7);
  ASSERT_TRUE(r.next_element());
  // -0 is stored as a real, as parse writes it back as -0.0, so read_int refuses it although its
  // value is whole.
  EXPECT_FALSE(r.read_int(i));  // -0 is no integer
  ASSERT_TRUE(r.next_element());
  EXPECT_FALSE(r.read_int(i));  // nor is 5.0
  ASSERT_TRUE(r.next_element() && r.read_double(d));
  EXPECT_EQ(d, 2.5);
  ASSERT_TRUE(r.next_element());
  // read_int refuses the string "x" but still moves past it, as the next next_element shows.
  EXPECT_FALSE(r.read_int(i));
  ASSERT_TRUE(r.next_element());
  EXPECT_FALSE(r.read_string(s));  // the object is skipped whole
  ASSERT_TRUE(r.next_element() && r.read_bool(b));
  EXPECT_TRUE(b);
  ASSERT_TRUE(r.next_element());
  EXPECT_FALSE(r.read_bool(b));
  ASSERT_TRUE(r.next_element());
  // 9223372036854775808 is one above INT64_MAX and is stored unsigned.
  EXPECT_FALSE(r.read_int(i));  // above the signed range
  ASSERT_TRUE(r.next_element() && r.read_int(i));
  EXPECT_EQ(i, -12);
  // At the closing bracket next_element returns false while failed() stays false: this is the end
  // of the array, not an error.
  EXPECT_FALSE(r.next_element());
  EXPECT_FALSE(r.failed());
  EXPECT_TRUE(r.end_text());

  // No begin_text here or at the keyed reader below, so reads may start without it; end_text still
  // checks the tail.
  PullReader bad(R"([1, tru])");
  ASSERT_TRUE(bad.begin_array() && bad.next_element() && bad.read_int(i) && bad.next_element());
  // tru is malformed rather than another kind, so read_bool fails, failed() turns true, and
  // next_element returns false from then on.
  EXPECT_FALSE(bad.read_bool(b));
  EXPECT_TRUE(bad.failed());
  EXPECT_FALSE(bad.next_element());
}

TEST(PullReader, KeysComeDecoded) {
  const std::string long_key(100, 'k');
  const std::string text = "{\"plain\":1,\"\\u0063ell\\u0049d\":2,\"" + long_key +
                           "\":3,\"\\u006b" + long_key + "\":4}";
  PullReader r(text);
  ASSERT_TRUE(r.begin_object());
  std::string_view key;
  ASSERT_TRUE(r.next_key(key) && r.skip());
  EXPECT_EQ(key, "plain");
  ASSERT_TRUE(r.next_key(key) && r.skip());
  EXPECT_EQ(key, "cellId");
  ASSERT_TRUE(r.next_key(key) && r.skip());
  EXPECT_EQ(key, long_key);
  EXPECT_FALSE(r.key_is_raw());
  // Too long to decode on the stack: kept as its raw text, which no record's key equals.
  ASSERT_TRUE(r.next_key(key) && r.skip());
  EXPECT_EQ(key, "\\u006b" + long_key);
  EXPECT_TRUE(r.key_is_raw());
  EXPECT_FALSE(r.next_key(key));
  EXPECT_TRUE(r.end_text());

  // read_short_text decodes into a fixed capacity. A longer text sets too_long, and equals then
  // refuses even its first kCapacity characters, so a truncated prefix never matches.
  ShortText short_text;
  const std::string texts = R"(["\/lol\u002Dgameflow", ")" + long_key + R"("])";
  PullReader s(texts);
  ASSERT_TRUE(s.begin_array() && s.next_element() && s.read_short_text(short_text));
  EXPECT_TRUE(short_text.equals("/lol-gameflow"));
  ASSERT_TRUE(s.next_element() && s.read_short_text(short_text));
  EXPECT_TRUE(short_text.too_long);
  EXPECT_FALSE(short_text.equals(long_key.substr(0, ShortText::kCapacity)));
}

}  // namespace
}  // namespace lark::json
