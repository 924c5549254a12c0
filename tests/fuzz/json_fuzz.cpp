// The strict JSON reader, the compact writer and the UTF-8 helpers. The first byte picks the
// reader's options; the rest is the text.
//  - read, write, read again gives the same value, and writing that gives the same text;
//  - the lossy reader accepts whatever the strict one accepts, with the same value;
//  - any bytes written as a JSON text read back as their lossy UTF-8 form;
//  - the pull reader accepts exactly what the reader accepts, whether it skips the value or reads
//    it, and what it reads is the same value.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "json/json.hpp"
#include "json/pull.hpp"

using namespace lark;

namespace {

// A generic value read through the pull reader; `exact` turns false when a key came back as its
// raw text (too long to decode on the stack).
bool pull_value(json::PullReader& r, json::Value& out, bool& exact) {
  switch (r.peek()) {
    case json::Token::object: {
      out = json::Value::object();
      r.begin_object();
      std::string_view key;
      while (r.next_key(key)) {
        if (r.key_is_raw()) exact = false;
        json::Value v;
        if (!pull_value(r, v, exact)) return false;
        out[std::string(key)] = std::move(v);
      }
      return !r.failed();
    }
    case json::Token::array: {
      out = json::Value::array();
      r.begin_array();
      while (r.next_element()) {
        json::Value v;
        if (!pull_value(r, v, exact)) return false;
        out.push_back(std::move(v));
      }
      return !r.failed();
    }
    case json::Token::string: {
      std::string s;
      if (!r.read_string(s)) return false;
      out = std::move(s);
      return true;
    }
    case json::Token::number: {
      json::Number n;
      if (!r.read_number(n)) return false;
      if (n.kind == json::Number::Kind::integer) out = n.integer;
      if (n.kind == json::Number::Kind::unsigned_integer) out = n.unsigned_integer;
      if (n.kind == json::Number::Kind::real) out = n.real;
      return true;
    }
    case json::Token::boolean: {
      bool b = false;
      if (!r.read_bool(b)) return false;
      out = b;
      return true;
    }
    default:
      out = nullptr;
      return r.skip();
  }
}

void check_pull_reader(std::string_view text, const json::ParseOptions& options,
                       const std::optional<json::Value>& parsed) {
  json::PullReader skipper(text, options);
  const bool skipped = skipper.begin_text() && skipper.skip() && skipper.end_text();
  FUZZ_CHECK(skipped == parsed.has_value());
  FUZZ_CHECK(skipper.failed() != skipped);
  FUZZ_CHECK(skipper.error().offset <= text.size());

  json::PullReader reader(text, options);
  json::Value pulled;
  bool exact = true;
  const bool read = reader.begin_text() && pull_value(reader, pulled, exact) && reader.end_text();
  FUZZ_CHECK(read == parsed.has_value());
  if (read && exact) {
    FUZZ_SAME(pulled, *parsed);
    FUZZ_CHECK(json::to_text(pulled) == json::to_text(*parsed));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view text = fuzz::as_text(data + 1, size - 1);

  json::ParseOptions options;
  options.lossy_utf8 = (mode & 1) != 0;
  if (mode & 2) options.max_depth = mode >> 2;  // small limits reach the edge of the depth rule

  json::ParseError error;
  auto value = json::parse(text, &error, options);
  check_pull_reader(text, options, value);
  if (value) {
    const std::string written = json::to_text(*value);
    auto again = json::parse(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_SAME(*value, *again);
    FUZZ_CHECK(json::to_text(*again) == written);
    if (!options.lossy_utf8) {
      json::ParseOptions lossy = options;
      lossy.lossy_utf8 = true;
      auto loose = json::parse(text, nullptr, lossy);
      FUZZ_CHECK(loose.has_value());
      FUZZ_SAME(*value, *loose);
    }
  } else {
    FUZZ_CHECK(!error.message.empty());
    FUZZ_CHECK(error.offset <= text.size());
  }

  const std::string lossy = json::to_utf8_lossy(text);
  FUZZ_CHECK(json::is_valid_utf8(lossy));
  if (json::is_valid_utf8(text)) FUZZ_CHECK(lossy == text);

  std::string quoted;
  json::write_string(quoted, text);
  auto read_back = json::parse(quoted);
  FUZZ_CHECK(read_back.has_value() && read_back->is_string());
  FUZZ_CHECK(read_back->get<std::string>() == lossy);
  return 0;
}
