// The cold parts of the pull reader: escapes, multi-byte sequences, numbers near the ends of the
// double range, and skipping whole containers.
#include "json/pull.hpp"

#include <charconv>
#include <cstdlib>

#include "json/c_number.hpp"
#include "json/utf8.hpp"

namespace lark::json {
namespace {

// Where decoded text goes: nowhere (checking only), a string, or a fixed buffer.
struct NullSink {
  // Discards the decoded text, so `skip` checks a string's escapes and UTF-8 without storing
  // anything.
  void append(const char*, std::size_t) {}
  void push_back(char) {}
};

// Appends to the caller's string, after the plain run that `read_string` has already assigned to
// it.
struct StringSink {
  std::string& text;
  void append(const char* p, std::size_t n) { text.append(p, n); }
  void push_back(char c) { text.push_back(c); }
};

// Fills the fixed buffer until a piece does not fit, then sets `too_long` and ignores every later
// piece. For example, with 60 of 64 bytes used, a 5-byte piece is dropped because 5 > 4.
struct ShortSink {
  ShortText& text;
  void append(const char* p, std::size_t n) {
    if (text.too_long) return;
    if (n > ShortText::kCapacity - text.size) {
      text.too_long = true;
      return;
    }
    std::memcpy(text.bytes.data() + text.size, p, n);
    text.size += n;
  }
  void push_back(char c) { append(&c, 1); }
};

// Encodes the code point into a temporary string first, so each sink only needs `append`.
template <class Sink>
void append_code_point(Sink& out, char32_t cp) {
  std::string bytes;  // at most 4 bytes: kept in the small-string buffer
  detail::append_utf8(bytes, cp);
  out.append(bytes.data(), bytes.size());
}

// The nearest double of a number token; false when its magnitude is too large for a double (an
// underflow reads as zero or a denormal).
bool to_double(const char* first, const char* last, double& out) {
  // `from_chars` is tried first. A token it rejects or does not consume whole goes to `strtod_c`,
  // which reports overflow separately.
  const auto r = std::from_chars(first, last, out);
  if (r.ec == std::errc() && r.ptr == last) return true;
  bool overflow = false;
  out = strtod_c(std::string(first, last), overflow);
  return !overflow;
}

}  // namespace

// Only the first failure is kept, with its offset, so later calls cannot overwrite the cause. It
// returns false so callers can write `return fail(...)`.
bool PullReader::fail(const char* message) {
  if (error_ == nullptr) {
    error_ = message;
    error_offset_ = offset();
  }
  return false;
}

ParseError PullReader::error() const {
  if (error_ == nullptr) return {};
  return {error_, error_offset_};
}

bool PullReader::begin_text() {
  // Only a UTF-8 byte order mark is rejected. An earlier failure still makes this return false.
  if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) return fail("byte order mark");
  return error_ == nullptr;
}

bool PullReader::end_text() {
  if (error_ != nullptr) return false;
  skip_ws();
  if (p_ != end_) return fail("unexpected text after the value");
  return true;
}

bool PullReader::number_in_range(const NumberScan& n) {
  if (n.exponent) {
    // The value is below 10^(digits before the point + exponent): small bounds need no conversion.
    const char* e = n.first;
    while (*e != 'e' && *e != 'E') ++e;
    // `n.exponent` guarantees an 'e' or 'E' before `n.last`, so this search stops inside the
    // token.
    ++e;
    const bool negative = *e == '-';
    if (*e == '-' || *e == '+') ++e;
    long long exponent = 0;
    // Accumulation stops at 100000 so a very long exponent cannot overflow `long long`. The capped
    // value is still far beyond 308.
    for (; e < n.last && exponent < 100000; ++e) exponent = exponent * 10 + (*e - '0');
    if (negative) exponent = -exponent;
    // Example: "123e400" gives 3 + 400 > 308 and goes to conversion, while "1e5" gives 6 and
    // passes. A large negative exponent also passes, because it underflows towards zero.
    if (static_cast<long long>(n.int_digits) + exponent <= 308) return true;
  }
  double d = 0;
  if (!to_double(n.first, n.last, d)) return fail("number out of range");
  return true;
}

bool PullReader::read_double(double& out) {
  // `skip() && false` consumes a value of another kind and always returns false. A malformed value
  // also records its failure.
  if (peek() != Token::number) return skip() && false;
  NumberScan n;
  if (!scan_number(n)) return false;
  // Fifteen digits stay below 10^15 < 2^53, so the conversion is exact. For "-0", the magnitude is
  // 0 and negation gives -0.0.
  if (n.whole && n.int_digits <= 15) {
    // Exact in a double; -0 stays -0.
    const auto d = static_cast<double>(n.magnitude);
    out = n.negative ? -d : d;
    return true;
  }
  if (!to_double(n.first, n.last, out)) return fail("number out of range");
  return true;
}

bool PullReader::read_number(Number& out) {
  if (peek() != Token::number) return skip() && false;
  NumberScan n;
  if (!scan_number(n)) return false;
  // The token "-0" is excluded so it becomes a real -0.0. Example: 18446744073709551615 fails as
  // int64 but fits as unsigned, while one more than that falls through to a double.
  if (n.whole && !(n.negative && n.magnitude == 0 && n.int_digits == 1)) {
    std::int64_t i = 0;
    if (auto r = std::from_chars(n.first, n.last, i); r.ec == std::errc() && r.ptr == n.last) {
      out = Number{Number::Kind::integer, i, 0, 0};
      return true;
    }
    std::uint64_t u = 0;
    if (!n.negative) {
      if (auto r = std::from_chars(n.first, n.last, u); r.ec == std::errc() && r.ptr == n.last) {
        out = Number{Number::Kind::unsigned_integer, 0, u, 0};
        return true;
      }
    }
  }
  double d = 0;
  if (!to_double(n.first, n.last, d)) return fail("number out of range");
  out = Number{Number::Kind::real, 0, 0, d};
  return true;
}

template <class Sink>
bool PullReader::unicode_escape(Sink& out) {
  // Reads exactly four hex digits at `p_` and advances only when all four are valid.
  const auto hex4 = [this](char32_t& v) {
    if (end_ - p_ < 4) return fail("short \\u escape");
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = p_[k];
      const int digit = detail::hex_digit(c);
      if (digit < 0) return fail("bad \\u escape");
      v = (v << 4) | static_cast<char32_t>(digit);
    }
    p_ += 4;
    return true;
  };
  char32_t cp = 0;
  if (!hex4(cp)) return false;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // A high surrogate must be followed by an escaped low one.
    if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
      const char* save = p_;
      p_ += 2;
      char32_t lo = 0;
      if (!hex4(lo)) return false;
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        append_code_point(out, 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00));
        return true;
      }
      // Back at the backslash, the following escape is decoded again by `string_rest` after this
      // high surrogate is replaced or fails.
      p_ = save;  // the next escape stands on its own
    }
    if (!lossy_) return fail("lone surrogate");
    out.append(detail::kReplacement.data(), detail::kReplacement.size());
    return true;
  }
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    if (!lossy_) return fail("lone surrogate");
    out.append(detail::kReplacement.data(), detail::kReplacement.size());
    return true;
  }
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else {
    append_code_point(out, cp);
  }
  return true;
}

template <class Sink>
bool PullReader::string_rest(Sink& out) {
  // `utf8_sequence` works on the whole text plus an offset, so the view spans from `begin_`.
  const std::string_view text(begin_, static_cast<std::size_t>(end_ - begin_));
  for (;;) {
    const char* run = plain_run_end(p_, end_);
    out.append(p_, static_cast<std::size_t>(run - p_));
    p_ = run;
    if (p_ == end_) return fail("unterminated string");
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return true;
    }
    if (c < 0x20) return fail("control character in string");
    if (c >= 0x80) {
      std::size_t bad = 0;
      // Returns the length of a valid sequence, or 0 with `bad` set to the number of bytes one
      // replacement stands for.
      const std::size_t n = detail::utf8_sequence(text, offset(), bad);
      if (n == 0) {
        if (!lossy_) return fail("invalid UTF-8");
        out.append(detail::kReplacement.data(), detail::kReplacement.size());
        p_ += bad;
      } else {
        out.append(p_, n);
        p_ += n;
      }
      continue;
    }
    // A backslash.
    ++p_;
    if (p_ == end_) return fail("unterminated string");
    const char e = *p_++;
    if (e == 'u') {
      if (!unicode_escape(out)) return false;
    } else if (const char c = detail::simple_escape(e)) {
      out.push_back(c);
    } else {
      // Steps back so the recorded offset points at the escape letter itself.
      --p_;
      return fail("bad escape");
    }
  }
}

bool PullReader::string_rest_skip() {
  NullSink sink;
  return string_rest(sink);
}

bool PullReader::string_rest_into(std::string& out) {
  StringSink sink{out};
  return string_rest(sink);
}

bool PullReader::key_rest(const char* start, std::string_view& key) {
  // The buffer is reset for each key, because `key_` is shared by every `next_key` call.
  key_.size = 0;
  key_.too_long = false;
  ShortSink sink{key_};
  // `start` follows the opening quote. The plain prefix that `next_key` scanned is copied first.
  sink.append(start, static_cast<std::size_t>(p_ - start));
  if (!string_rest(sink)) return false;
  if (key_.too_long) {
    // `p_ - 1` is the closing quote, so the raw key is the undecoded text between the quotes.
    key = std::string_view(start, static_cast<std::size_t>(p_ - 1 - start));
    key_raw_ = true;
  } else {
    key = key_.view();
  }
  return true;
}

bool PullReader::read_short_text(ShortText& out) {
  if (peek() != Token::string) return skip() && false;
  ++p_;
  out.size = 0;
  out.too_long = false;
  ShortSink sink{out};
  const char* run = plain_run_end(p_, end_);
  sink.append(p_, static_cast<std::size_t>(run - p_));
  p_ = run;
  // A string with no escape or multi-byte byte ends here without calling `string_rest`.
  if (run < end_ && *run == '"') {
    ++p_;
    return true;
  }
  return string_rest(sink);
}

bool PullReader::skip_object() {
  if (!begin_object()) return false;
  // `close` returns false both at '}', which lowers the depth, and on a failure. The check of
  // `error_` below tells these apart.
  while (close('}')) {
    if (p_ == end_ || *p_ != '"') return fail("expected a key");
    ++p_;
    const char* run = plain_run_end(p_, end_);
    if (run < end_ && *run == '"') {
      // A key without special bytes is skipped past its closing quote directly.
      p_ = run + 1;
    } else {
      p_ = run;
      if (!string_rest_skip()) return false;
    }
    skip_ws();
    if (p_ == end_ || *p_ != ':') return fail("expected ':'");
    ++p_;
    if (!skip()) return false;
  }
  return error_ == nullptr;
}

bool PullReader::skip_array() {
  if (!begin_array()) return false;
  while (close(']')) {
    if (!skip()) return false;
  }
  return error_ == nullptr;
}

}  // namespace lark::json
