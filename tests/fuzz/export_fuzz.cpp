// The export text the page hands to `save_export`: the validator agrees with the strict reader at
// the same nesting limit, and the command refuses exactly what the validator refuses (the folder
// lookup answers "none", so nothing is written).
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "host/local_commands.hpp"
#include "json/json.hpp"

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const bool valid = host::is_valid_export(text);

  json::ParseOptions options;
  options.max_depth = host::kMaxExportDepth;
  const bool readable = json::parse(text, nullptr, options).has_value();
  if (valid != readable) {
    std::fprintf(stderr, "export validator says %d, strict reader says %d\n", valid, readable);
    std::abort();
  }

  host::ExportEnv env;
  env.downloads_folder = [] { return std::optional<std::filesystem::path>(); };
  auto answer = host::save_export(env, text);
  FUZZ_CHECK(!answer.ok);
  FUZZ_CHECK(answer.value == (valid ? "\"no_downloads_folder\"" : "\"invalid_export\""));
  return 0;
}
