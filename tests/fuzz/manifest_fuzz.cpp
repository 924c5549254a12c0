// The update manifest from the product server, the version and date texts inside it, and the
// address it is asked at. The whole input is the manifest's body; it is also read as a version,
// a date and an endpoint template.
//  - a manifest that reads has a readable version, a date by the rule, and a package;
//  - version precedence is a total order (reflexive, antisymmetric) over what was read.
#include <cstdint>
#include <string>

#include "config/app_context.hpp"
#include "facilities/manifest.hpp"
#include "fuzz_support.hpp"

using namespace lark;

namespace {

int sign(int c) { return (c > 0) - (c < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  for (const facilities::PlatformKey& platform :
       {facilities::PlatformKey{}, facilities::PlatformKey{"windows", "x86_64", "nsis"}}) {
    auto result = facilities::read_manifest(text, platform);
    FUZZ_CHECK(result.manifest.has_value() == result.error.empty());
    if (!result.manifest) continue;
    const auto& m = *result.manifest;
    auto version = config::parse_semantic_version(m.versionText);
    FUZZ_CHECK(version && *version == m.version);
    FUZZ_CHECK(!m.pubDate || facilities::is_rfc3339(*m.pubDate));
    FUZZ_CHECK(m.raw.is_object());
  }

  (void)facilities::is_rfc3339(text);
  auto parts = fuzz::split_parts(text, 2);
  auto a = config::parse_semantic_version(parts[0]);
  auto b = config::parse_semantic_version(parts[1]);
  if (a) FUZZ_CHECK(facilities::compare_versions(*a, *a) == 0);
  if (a && b) {
    FUZZ_CHECK(sign(facilities::compare_versions(*a, *b)) ==
               -sign(facilities::compare_versions(*b, *a)));
  }
  const std::string address =
      facilities::manifest_address(parts[0], parts[1], facilities::PlatformKey{});
  FUZZ_CHECK(address.size() <= parts[0].size() * (parts[1].size() + 16) + 16);
  return 0;
}
