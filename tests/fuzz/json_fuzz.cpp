// The strict JSON reader, the compact writer and the UTF-8 helpers. The first byte picks the
// reader's options; the rest is the text.
//  - read, write, read again gives the same value, and writing that gives the same text;
//  - the lossy reader accepts whatever the strict one accepts, with the same value;
//  - any bytes written as a JSON text read back as their lossy UTF-8 form.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "json/json.hpp"

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view text = fuzz::as_text(data + 1, size - 1);

  json::ParseOptions options;
  options.lossy_utf8 = (mode & 1) != 0;
  if (mode & 2) options.max_depth = mode >> 2;  // small limits reach the edge of the depth rule

  json::ParseError error;
  auto value = json::parse(text, &error, options);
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
