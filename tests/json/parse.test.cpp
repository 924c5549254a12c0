#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"

namespace lark::json {
namespace {

struct ParseCase {
  std::string text;
  const char* written;  // nullptr: the text must be refused
};

// Each text is read and written back compactly; refusals must not yield a value.
TEST(JsonParse, ReadsOrRefusesEachText) {
  const ParseCase cases[] = {
      {"0", "0"},
      {" \t\r\n[1, 2 ,3]\n", "[1,2,3]"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "9223372036854775808"},      // unsigned, not an integer field
      {"18446744073709551616", "18446744073709551616.0"},  // beyond 64 bits: a double
      {"-9223372036854775809", "-9223372036854775808.0"},
      {"-0", "-0.0"},
      {"5.0", "5.0"},
      {"5e0", "5.0"},
      {"1.5E+2", "150.0"},
      {"1e-400", "0.0"},
      {"1e400", nullptr},
      {"01", nullptr},
      {"1.", nullptr},
      {".5", nullptr},
      {"+1", nullptr},
      {"-", nullptr},
      {"1e", nullptr},
      {"NaN", nullptr},
      {"{\"b\":1,\"a\":2}", "{\"a\":2,\"b\":1}"},
      {"{\"a\":1,\"a\":{\"x\":[true]}}", "{\"a\":{\"x\":[true]}}"},  // last repeated key wins
      {"{\"a\":{\"bad\":1},\"a\":2}", "{\"a\":2}"},
      {"{\"a\":1,}", nullptr},
      {"[1,]", nullptr},
      {"{\"a\" 1}", nullptr},
      {"{a:1}", nullptr},
      {"[1] x", nullptr},
      {"[1][2]", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"nul", nullptr},
      {"True", nullptr},
      {"\xEF\xBB\xBF{}", nullptr},  // byte order mark
      {"\"a\\u0041\\n\\/\"", "\"aA\\n/\""},
      {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
      {"\"\\ud83d\"", nullptr},  // lone surrogate
      {"\"\\ude00x\"", nullptr},
      {"\"\\x\"", nullptr},
      {"\"\\u12\"", nullptr},
      {std::string("\"a\x01\""), nullptr},  // raw control character
      {std::string("\"a\0b\"", 5), nullptr},
      {"\"\xC3\xA9\"", "\"\xC3\xA9\""},
      {"\"\xC3\"", nullptr},          // truncated sequence
      {"\"\xED\xA0\x80\"", nullptr},  // encoded surrogate
      {"\"\xC0\xAF\"", nullptr},      // overlong
      {"\"abc", nullptr},
      {std::string("[1]\0", 4), nullptr},
  };
  for (const auto& c : cases) {
    ParseError err;
    const auto v = parse(c.text, &err);
    if (c.written == nullptr) {
      EXPECT_FALSE(v.has_value()) << "accepted: " << c.text;
      EXPECT_FALSE(err.message.empty()) << c.text;
    } else {
      ASSERT_TRUE(v.has_value()) << c.text << ": " << err.message << " at " << err.offset;
      EXPECT_EQ(to_text(*v), c.written) << c.text;
    }
  }
}

TEST(JsonParse, LimitsNesting) {
  ParseOptions opt;
  opt.max_depth = 4;
  EXPECT_TRUE(parse("[[{\"a\":[1]}]]", nullptr, opt));
  EXPECT_FALSE(parse("[[{\"a\":[[1]]}]]", nullptr, opt));
  // The default limit keeps a hostile text from exhausting the stack.
  const std::string deep(100000, '[');
  ParseError err;
  EXPECT_FALSE(parse(deep + std::string(100000, ']'), &err));
  EXPECT_EQ(err.message, "nesting too deep");
}

TEST(JsonParse, LossyModeReplacesBadText) {
  ParseOptions lossy;
  lossy.lossy_utf8 = true;
  const auto v = parse(
      "[\"a\xFF"
      "b\",\"\\ud800x\",\"\xE2\x82\"]",
      nullptr, lossy);
  ASSERT_TRUE(v);
  EXPECT_EQ(to_text(*v),
            "[\"a\xEF\xBF\xBD"
            "b\",\"\xEF\xBF\xBDx\",\"\xEF\xBF\xBD\"]");
  EXPECT_FALSE(parse("[\"a\xFF\"]"));
}

TEST(JsonUtf8, LossyConversionReplacesMaximalSubparts) {
  const std::string R = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"LeagueClientUx.exe", "LeagueClientUx.exe"},
      {"a\xC3\xA9z", "a\xC3\xA9z"},
      {"a\xFFz", "a" + R + "z"},
      {"\xE2\x82", R},                      // truncated three-byte sequence: one replacement
      {"\xF0\x9F\x98", R},                  // truncated four-byte sequence
      {"\xED\xA0\x80", R + R + R},          // surrogate: each byte stands alone
      {"\xC0\xAF", R + R},                  // overlong
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_utf8_lossy(c.in), c.out) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

}  // namespace
}  // namespace lark::json
