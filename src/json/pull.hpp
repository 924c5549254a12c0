// A strict pull reader over one JSON text: the caller walks the values it wants, skips the rest,
// and nothing is built that the caller does not keep. It applies exactly the rules of `parse`
// (json.hpp): no byte order mark, nesting limited to `ParseOptions::max_depth`, valid UTF-8 (or the
// lossy replacement when asked), escapes with surrogate pairs, the number grammar and its double
// range, and one value with only white space around it.
//
// Every `read_*` and `skip` consumes the next value whatever it holds, and returns false when it
// is not of the kind asked for, so a record reader can note the bad field and go on. A text that
// breaks the grammar stops the reader for good: every later call does nothing and returns false,
// and `failed()` tells that apart from a value of another kind.
//
//   json::PullReader r(text);
//   std::int64_t id = 0;
//   if (r.begin_text() && r.peek() == json::Token::object && r.begin_object()) {
//     std::string_view key;
//     while (r.next_key(key)) key == "id" ? (void)r.read_int(id) : (void)r.skip();
//   }
//   bool whole_text_read = r.end_text();
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/json.hpp"

namespace lark::json {

// What the next value is, from its first byte.
enum class Token : unsigned char { object, array, string, number, boolean, null, invalid };

// A number as `parse` stores it: an integer within the signed 64-bit range, an unsigned one above
// it, anything else (fraction, exponent, -0, beyond 64 bits) a double.
struct Number {
  enum class Kind : unsigned char { integer, unsigned_integer, real };
  Kind kind = Kind::integer;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double real = 0;
};

// A short text decoded into a fixed buffer, for names that are only compared (no allocation).
struct ShortText {
  static constexpr std::size_t kCapacity = 64;
  std::array<char, kCapacity> bytes{};
  std::size_t size = 0;
  bool too_long = false;  // the text did not fit: it equals no text of the capacity or less

  std::string_view view() const { return {bytes.data(), size}; }
  bool equals(std::string_view text) const { return !too_long && view() == text; }
};

class PullReader {
 public:
  // `depth`: the containers around `text` when it is a part of a larger text.
  explicit PullReader(std::string_view text, const ParseOptions& options = {},
                      std::size_t depth = 0)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        max_depth_(options.max_depth),
        depth_(depth),
        lossy_(options.lossy_utf8) {}

  // The start of a whole text: no byte order mark.
  bool begin_text();
  // The end of a whole text: only white space after the value.
  bool end_text();

  bool failed() const { return error_ != nullptr; }
  ParseError error() const;
  // Byte offset of the reader in the text; after `peek`, where the next value starts.
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

  Token peek();

  // Enter the object or array that `peek` announced (counts towards the depth limit).
  bool begin_object();
  bool begin_array();
  // The next member of the current object: true with its key (escapes decoded), followed by its
  // value; false at the end of the object or on a failure. A key that is longer than
  // `ShortText::kCapacity` once decoded and whose decoding changed it (escapes, or bytes replaced
  // in the lossy mode) comes back as its raw text, and `key_is_raw()` says so: such a key equals
  // no record's key, and decoding it would need memory of its own.
  bool next_key(std::string_view& key);
  bool key_is_raw() const { return key_raw_; }
  // True when another element of the current array follows; false at its end or on a failure.
  bool next_element();

  bool skip();
  // An integer token (no fraction, no exponent, not -0) within the signed 64-bit range.
  bool read_int(std::int64_t& out);
  // Any number, as the nearest double.
  bool read_double(double& out);
  bool read_number(Number& out);
  bool read_bool(bool& out);
  bool read_string(std::string& out);
  bool read_short_text(ShortText& out);

 private:
  struct NumberScan {
    const char* first = nullptr;
    const char* last = nullptr;
    bool negative = false;
    bool whole = true;
    bool exponent = false;
    std::size_t int_digits = 0;
    std::uint64_t magnitude = 0;  // of the integer part, when it has at most 19 digits
  };

  bool fail(const char* message);
  static bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void skip_ws() {
    // Compact texts have no white space: one look decides.
    if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ') return;
    while (p_ < end_ && is_ws(*p_)) ++p_;
  }
  bool literal(const char* word, std::size_t size);
  bool scan_number(NumberScan& n);
  bool number_in_range(const NumberScan& n);
  // The rest of a string from the first byte that is not plain text, up to its closing quote.
  template <class Sink>
  bool string_rest(Sink& out);
  bool string_rest_skip();
  bool string_rest_into(std::string& out);
  template <class Sink>
  bool unicode_escape(Sink& out);
  bool key_rest(const char* start, std::string_view& key);
  bool skip_object();
  bool skip_array();
  bool close(char bracket);

  // The first byte of a string run that is not plain ASCII text: '"', '\\', a control byte or a
  // byte of a multi-byte sequence.
  static const char* plain_run_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Signed compare: bytes from 0x80 up are negative, so one test finds them and the controls.
      const __m128i special = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
          _mm_cmplt_epi8(v, space));
      const int mask = _mm_movemask_epi8(special);
      if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
      p += 16;
    }
#endif
    while (p < end) {
      const auto c = static_cast<unsigned char>(*p);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return p;
      ++p;
    }
    return p;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::size_t max_depth_;
  std::size_t depth_;
  bool lossy_;
  bool open_ = false;  // a container was just entered: no ',' before its first entry
  const char* error_ = nullptr;
  std::size_t error_offset_ = 0;
  ShortText key_;  // escaped keys, decoded
  bool key_raw_ = false;
};

inline Token PullReader::peek() {
  skip_ws();
  if (error_ != nullptr || p_ == end_) return Token::invalid;
  switch (*p_) {
    case '{':
      return Token::object;
    case '[':
      return Token::array;
    case '"':
      return Token::string;
    case 't':
    case 'f':
      return Token::boolean;
    case 'n':
      return Token::null;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return Token::number;
    default:
      return Token::invalid;
  }
}

inline bool PullReader::begin_object() {
  if (peek() != Token::object) return fail("expected an object");
  if (++depth_ > max_depth_) return fail("nesting too deep");
  ++p_;
  open_ = true;
  return true;
}

inline bool PullReader::begin_array() {
  if (peek() != Token::array) return fail("expected an array");
  if (++depth_ > max_depth_) return fail("nesting too deep");
  ++p_;
  open_ = true;
  return true;
}

inline bool PullReader::close(char bracket) {
  // At a ',' or the closing bracket; false on both the end of the container and a failure.
  skip_ws();
  if (open_) {
    open_ = false;
    if (p_ < end_ && *p_ == bracket) {
      ++p_;
      --depth_;
      return false;
    }
    return true;
  }
  if (p_ == end_) return fail("unexpected end of text");
  if (*p_ == ',') {
    ++p_;
    skip_ws();
    return true;
  }
  if (*p_ == bracket) {
    ++p_;
    --depth_;
    return false;
  }
  return fail(bracket == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
}

inline bool PullReader::next_element() {
  if (error_ != nullptr) return false;
  return close(']');
}

inline bool PullReader::next_key(std::string_view& key) {
  if (error_ != nullptr || !close('}')) return false;
  if (p_ == end_ || *p_ != '"') return fail("expected a key");
  ++p_;
  const char* start = p_;
  const char* run = plain_run_end(p_, end_);
  key_raw_ = false;
  if (run < end_ && *run == '"') {
    key = std::string_view(start, static_cast<std::size_t>(run - start));
    p_ = run + 1;
  } else {
    p_ = run;
    if (!key_rest(start, key)) return false;
  }
  skip_ws();
  if (p_ == end_ || *p_ != ':') return fail("expected ':'");
  ++p_;
  return true;
}

inline bool PullReader::read_bool(bool& out) {
  const Token t = peek();
  if (t != Token::boolean) return skip() && false;
  if (*p_ == 't') {
    if (!literal("true", 4)) return false;
    out = true;
  } else {
    if (!literal("false", 5)) return false;
    out = false;
  }
  return true;
}

inline bool PullReader::literal(const char* word, std::size_t size) {
  if (static_cast<std::size_t>(end_ - p_) < size || std::memcmp(p_, word, size) != 0) {
    return fail("invalid literal");
  }
  p_ += size;
  return true;
}

inline bool PullReader::scan_number(NumberScan& n) {
  n.first = p_;
  if (*p_ == '-') {
    n.negative = true;
    ++p_;
  }
  if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid value");
  if (*p_ == '0') {
    ++p_;
    n.int_digits = 1;
  } else {
    std::uint64_t m = 0;
    const char* digits = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      m = m * 10 + static_cast<std::uint64_t>(*p_ - '0');  // wraps beyond 19 digits: unused then
      ++p_;
    }
    n.int_digits = static_cast<std::size_t>(p_ - digits);
    n.magnitude = m;
  }
  if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) {
    n.whole = false;
    if (*p_ == '.') {
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      n.exponent = true;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
  }
  n.last = p_;
  // Without an exponent, up to 308 digits before the point always fit a double; the rest are
  // checked.
  if (!n.exponent && n.int_digits <= 308) return true;
  return number_in_range(n);
}

inline bool PullReader::read_int(std::int64_t& out) {
  if (peek() != Token::number) return skip() && false;
  NumberScan n;
  if (!scan_number(n)) return false;
  if (!n.whole || n.int_digits > 19) return false;
  if (n.negative) {
    if (n.magnitude == 0) return false;  // the token -0
    if (n.magnitude > 9223372036854775808ull) return false;
    out = static_cast<std::int64_t>(0 - n.magnitude);
    return true;
  }
  if (n.magnitude > 9223372036854775807ull) return false;
  out = static_cast<std::int64_t>(n.magnitude);
  return true;
}

inline bool PullReader::read_string(std::string& out) {
  if (peek() != Token::string) return skip() && false;
  ++p_;
  const char* start = p_;
  const char* run = plain_run_end(p_, end_);
  if (run < end_ && *run == '"') {
    out.assign(start, static_cast<std::size_t>(run - start));
    p_ = run + 1;
    return true;
  }
  out.assign(start, static_cast<std::size_t>(run - start));
  p_ = run;
  return string_rest_into(out);
}

inline bool PullReader::skip() {
  switch (peek()) {
    case Token::object:
      return skip_object();
    case Token::array:
      return skip_array();
    case Token::string: {
      ++p_;
      const char* run = plain_run_end(p_, end_);
      if (run < end_ && *run == '"') {
        p_ = run + 1;
        return true;
      }
      p_ = run;
      return string_rest_skip();
    }
    case Token::number: {
      NumberScan n;
      return scan_number(n);
    }
    case Token::boolean:
      return *p_ == 't' ? literal("true", 4) : literal("false", 5);
    case Token::null:
      return literal("null", 4);
    case Token::invalid:
      break;
  }
  if (error_ != nullptr) return false;
  return fail(p_ == end_ ? "unexpected end of text" : "invalid value");
}

// A record in its object form (a repeated key counts with its last value, whatever the earlier
// ones held) or its array form (element i is field i, no more elements than fields); any other
// value fails. `index_of(key)` gives a key's field, or -1 for a key the record does not define;
// `read_field(i)` reads field i's value (null must fail). `required` has bit i set for each field
// that must be present. The value is always consumed.
template <std::size_t N, class IndexOf, class ReadField>
bool pull_record(PullReader& r, unsigned required, IndexOf index_of, ReadField read_field) {
  static_assert(N < 32);
  const Token t = r.peek();
  if (t == Token::object) {
    enum : unsigned char { missing, read, bad };
    std::array<unsigned char, N> state{};
    r.begin_object();
    std::string_view key;
    while (r.next_key(key)) {
      const int i = index_of(key);
      if (i < 0) {
        r.skip();
      } else {
        state[static_cast<std::size_t>(i)] = read_field(i) ? read : bad;
      }
    }
    if (r.failed()) return false;
    for (std::size_t i = 0; i < N; ++i) {
      if (state[i] == bad || (state[i] == missing && ((required >> i) & 1u) != 0)) return false;
    }
    return true;
  }
  if (t == Token::array) {
    r.begin_array();
    std::size_t count = 0;
    bool ok = true;
    while (r.next_element()) {
      if (ok && count < N) {
        ok = read_field(static_cast<int>(count));
      } else {
        ok = false;
        r.skip();
      }
      ++count;
    }
    return !r.failed() && ok && (required >> count) == 0;
  }
  r.skip();
  return false;
}

// A JSON array whose every element reads with `read_elem(r, element)`; one bad element fails the
// list (the rest is still consumed). The first `N` elements gather on the stack, so the vector is
// allocated once, at its final size, for lists of up to `N`.
template <class T, std::size_t N, class ReadElem>
bool pull_list(PullReader& r, std::vector<T>& out, ReadElem read_elem) {
  if (r.peek() != Token::array) {
    r.skip();
    return false;
  }
  r.begin_array();
  std::array<T, N> head;
  std::vector<T> tail;
  std::size_t count = 0;
  while (r.next_element()) {
    T& item = count < N ? head[count] : tail.emplace_back();
    if (!read_elem(r, item)) {
      while (r.next_element()) r.skip();
      return false;
    }
    ++count;
  }
  if (r.failed()) return false;
  out.clear();
  out.reserve(count);
  std::move(head.begin(), head.begin() + std::min(count, N), std::back_inserter(out));
  std::move(tail.begin(), tail.end(), std::back_inserter(out));
  return true;
}

// A list of integers by the rule of `PullReader::read_int`.
inline bool pull_int_list(PullReader& r, std::vector<std::int64_t>& out) {
  return pull_list<std::int64_t, 256>(
      r, out, [](PullReader& reader, std::int64_t& n) { return reader.read_int(n); });
}

}  // namespace lark::json
