// A recursive-descent reader that builds nlohmann values with the strict rules of json.hpp.
// nlohmann's own parser cannot tell the token -0 from 0, accepts a byte order mark and has no
// depth limit, so the text is read here and only the values are nlohmann's.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "json/c_number.hpp"
#include "json/json.hpp"
#include "json/utf8.hpp"

namespace lark::json {
namespace {

// One Parser reads one text. pos_ moves forward through s_; each reader starts at its first byte
// and leaves pos_ just past what it consumed.
class Parser {
 public:
  Parser(std::string_view text, const ParseOptions& options) : s_(text), opt_(options) {}

  // The byte order mark is checked before white space is skipped, so even "\xEF\xBB\xBF1" is
  // refused at offset 0.
  bool run(Value& out) {
    if (s_.size() >= 3 && s_.substr(0, 3) == "\xEF\xBB\xBF") return fail("byte order mark");
    skip_ws();
    if (!value(out, 0)) return false;
    skip_ws();
    if (pos_ != s_.size()) return fail("unexpected text after the value");
    return true;
  }

  // The offset is where pos_ stopped, which for most failures is the offending byte.
  ParseError error() const { return {message_, pos_}; }

 private:
  // Only the first message is kept, so an outer failure never hides the inner cause.
  bool fail(const char* message) {
    if (message_.empty()) message_ = message;
    return false;
  }

  bool at_end() const { return pos_ >= s_.size(); }
  char peek() const { return s_[pos_]; }

  void skip_ws() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  // The value was already assigned before the check; on a mismatch the caller discards it, because
  // the whole parse fails.
  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return fail("invalid literal");
    pos_ += word.size();
    return true;
  }

  // Depth counts containers only. With max_depth 128, 128 nested '[' are accepted and the 129th is
  // refused.
  bool value(Value& out, std::size_t depth) {
    if (at_end()) return fail("unexpected end of text");
    switch (peek()) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string str;
        if (!string(str)) return false;
        out = Value(std::move(str));
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        return number(out);
    }
  }

  bool object(Value& out, std::size_t depth) {
    if (depth > opt_.max_depth) return fail("nesting too deep");
    ++pos_;  // {
    out = Value::object();
    // Keys are inserted into the object map directly, which keeps them in ascending byte order.
    auto& members = out.get_ref<Value::object_t&>();
    skip_ws();
    if (!at_end() && peek() == '}') {
      ++pos_;
      return true;
    }
    std::string key;
    for (;;) {
      skip_ws();
      if (at_end() || peek() != '"') return fail("expected a key");
      key.clear();
      if (!string(key)) return false;
      skip_ws();
      if (at_end() || peek() != ':') return fail("expected ':'");
      ++pos_;
      skip_ws();
      Value v;
      if (!value(v, depth)) return false;
      // A repeated key keeps its last value.
      members.insert_or_assign(key, std::move(v));
      skip_ws();
      if (at_end()) return fail("unexpected end of text");
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      return fail("expected ',' or '}'");
    }
  }

  // Unlike object(), the leading skip_ws inside the loop covers the white space after '['.
  bool array(Value& out, std::size_t depth) {
    if (depth > opt_.max_depth) return fail("nesting too deep");
    ++pos_;  // [
    out = Value::array();
    auto& items = out.get_ref<Value::array_t&>();
    skip_ws();
    if (!at_end() && peek() == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip_ws();
      // The element is built in place in the array; on failure the partial array is dropped
      // together with the whole parse.
      items.emplace_back();
      if (!value(items.back(), depth)) return false;
      skip_ws();
      if (at_end()) return fail("unexpected end of text");
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == ']') {
        ++pos_;
        return true;
      }
      return fail("expected ',' or ']'");
    }
  }

  bool hex4(char32_t& out) {
    // pos_ never passes s_.size() here, so the subtraction cannot wrap.
    if (s_.size() - pos_ < 4) return fail("short \\u escape");
    char32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[pos_ + k];
      const int digit = detail::hex_digit(c);
      if (digit < 0) return fail("bad \\u escape");
      v = (v << 4) | static_cast<char32_t>(digit);
    }
    pos_ += 4;
    out = v;
    return true;
  }

  bool unicode_escape(std::string& out) {
    char32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate must be followed by an escaped low one.
      if (s_.size() - pos_ >= 6 && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
        const std::size_t save = pos_;
        pos_ += 2;
        char32_t lo = 0;
        if (!hex4(lo)) return false;
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          detail::append_utf8(out, 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00));
          return true;
        }
        pos_ = save;  // the next escape stands on its own
      }
      if (!opt_.lossy_utf8) return fail("lone surrogate");
      out.append(detail::kReplacement);
      return true;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      if (!opt_.lossy_utf8) return fail("lone surrogate");
      out.append(detail::kReplacement);
      return true;
    }
    detail::append_utf8(out, cp);
    return true;
  }

  bool string(std::string& out) {
    ++pos_;  // "
    for (;;) {
      // Copy the plain run in one go.
      std::size_t run = pos_;
      while (run < s_.size()) {
        const auto c = static_cast<unsigned char>(s_[run]);
        // Quotes, backslashes, control bytes and non-ASCII bytes end the run; the other bytes are
        // copied without further checks.
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++run;
      }
      out.append(s_.data() + pos_, run - pos_);
      pos_ = run;
      if (at_end()) return fail("unterminated string");
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("control character in string");
      if (c >= 0x80) {
        std::size_t bad = 0;
        const std::size_t n = detail::utf8_sequence(s_, pos_, bad);
        // An ill-formed sequence reports in `bad` how many bytes to skip, and those bytes become
        // one U+FFFD.
        if (n == 0) {
          if (!opt_.lossy_utf8) return fail("invalid UTF-8");
          out.append(detail::kReplacement);
          pos_ += bad;
        } else {
          out.append(s_.data() + pos_, n);
          pos_ += n;
        }
        continue;
      }
      // Backslash.
      ++pos_;
      if (at_end()) return fail("unterminated string");
      const char e = peek();
      ++pos_;
      if (e == 'u') {
        if (!unicode_escape(out)) return false;
      } else if (const char c = detail::simple_escape(e)) {
        out.push_back(c);
      } else {
        // Steps back so the error offset points at the unknown escape letter rather than past it.
        --pos_;
        return fail("bad escape");
      }
    }
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool number(Value& out) {
    const std::size_t start = pos_;
    const bool negative = !at_end() && peek() == '-';
    if (negative) ++pos_;
    if (at_end() || !is_digit(peek())) return fail("invalid value");
    // A leading zero takes just one digit, so in "01" the '1' is left and the caller refuses it as
    // text after the value, or as a missing ',' inside a container.
    if (peek() == '0') {
      ++pos_;
    } else {
      while (!at_end() && is_digit(peek())) ++pos_;
    }
    bool whole = true;
    if (!at_end() && peek() == '.') {
      whole = false;
      ++pos_;
      if (at_end() || !is_digit(peek())) return fail("invalid number");
      while (!at_end() && is_digit(peek())) ++pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      whole = false;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end() || !is_digit(peek())) return fail("invalid number");
      while (!at_end() && is_digit(peek())) ++pos_;
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + pos_;
    if (whole) {
      // -0 is no integer: kept as a double so that integer fields refuse it.
      if (pos_ - start == 2 && negative && first[1] == '0') {
        out = -0.0;
        return true;
      }
      std::int64_t i = 0;
      if (auto r = std::from_chars(first, last, i); r.ec == std::errc() && r.ptr == last) {
        out = i;
        return true;
      }
      // 9223372036854775808 (2^63) overflows int64 and becomes an unsigned integer. A negative
      // value below the int64 range skips this and becomes a double.
      std::uint64_t u = 0;
      if (!negative) {
        if (auto r = std::from_chars(first, last, u); r.ec == std::errc() && r.ptr == last) {
          out = u;
          return true;
        }
      }
    }
    double d = 0;
    // from_chars refuses out-of-range text such as 1e400 or 1e-400, so both go to strtod_c. 1e400
    // overflows and fails, while 1e-400 underflows to zero and is kept.
    auto r = std::from_chars(first, last, d);
    if (r.ec == std::errc() && r.ptr == last) {
      out = d;
      return true;
    }
    // Out of range for from_chars: an underflow reads as zero (or a denormal), an overflow fails.
    bool overflow = false;
    d = strtod_c(std::string(first, last), overflow);
    if (overflow) return fail("number out of range");
    out = d;
    return true;
  }

  std::string_view s_;
  // Held by reference; the options must outlive the Parser, which holds within parse().
  const ParseOptions& opt_;
  std::size_t pos_ = 0;
  // Stays empty unless fail() ran, which parse() uses to tell a thrown exception from a reading
  // error.
  std::string message_;
};

}  // namespace

std::optional<Value> parse(std::string_view text, ParseError* error, const ParseOptions& options) {
  Parser parser(text, options);
  Value v;
  bool ok = false;
  try {
    ok = parser.run(v);
  } catch (const std::exception&) {  // allocation failure: the text is not read
    ok = false;
  }
  if (!ok) {
    if (error != nullptr) {
      *error = parser.error();
      // No message means reading stopped by an exception rather than through fail().
      if (error->message.empty()) error->message = "out of memory";
    }
    return std::nullopt;
  }
  return v;
}

}  // namespace lark::json
