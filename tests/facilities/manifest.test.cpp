/*
 * Tests the update manifest code: the order of semantic versions, building the manifest address
 * from a template, reading a manifest body for one platform, and the RFC 3339 check on its
 * pub_date. Each table pairs an input with the expected outcome. The version order is checked in
 * both directions, so the comparison must give opposite signs when the arguments are swapped.
 */
#include "facilities/manifest.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lark::facilities {
namespace {

// Parses a version for the tables. Text that does not parse fails the test, and a default version
// is then used so the remaining checks can still run.
config::SemanticVersion v(const char* text) {
  auto parsed = config::parse_semantic_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(config::SemanticVersion{});
}

// Numeric parts compare as numbers, so 0.10 beats 0.9. A pre-release sorts below its release.
// Numeric identifiers sort below text ones and compare by value, so alpha.2 comes before alpha.10.
// With an equal prefix, the longer pre-release sorts higher. Build metadata after + is ignored.
TEST(Versions, SemanticOrder) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"0.1.0", "0.1.0", 0},
      {"0.1.1", "0.1.0", 1},
      {"0.0.9", "0.1.0", -1},
      {"1.0.0", "0.99.99", 1},
      {"0.10.0", "0.9.0", 1},
      {"0.1.0-rc.1", "0.1.0", -1},
      {"0.1.0-alpha", "0.1.0-beta", -1},
      {"0.1.0-alpha.1", "0.1.0-alpha", 1},
      {"0.1.0-alpha.2", "0.1.0-alpha.10", -1},
      {"0.1.0-1", "0.1.0-a", -1},
      {"0.1.0+build.7", "0.1.0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(v(c.a), v(c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_versions(v(c.b), v(c.a)), -c.expected) << c.b << " vs " << c.a;
  }
}

// Placeholders are filled from the platform: target becomes linux and arch becomes x86_64 here.
// bundle_type comes from the platform key and reads unknown when none is set. Percent-encoded
// braces are treated like literal ones, so %7B%7Btarget%7D%7D also becomes linux.
TEST(Manifest, AddressFillsThePlaceholders) {
  PlatformKey platform;
  platform.bundle = "appimage";
  EXPECT_EQ(manifest_address("https://u.example/v1/updates/{{target}}/{{arch}}/{{current_version}}",
                             "0.1.0", platform),
            "https://u.example/v1/updates/linux/x86_64/0.1.0");
  EXPECT_EQ(
      manifest_address("https://u.example/%7B%7Btarget%7D%7D/{{bundle_type}}", "0.1.0", platform),
      "https://u.example/linux/appimage");
  EXPECT_EQ(manifest_address("https://u.example/{{bundle_type}}", "0.1.0", PlatformKey{}),
            "https://u.example/unknown");
}

TEST(Manifest, ReadingTable) {
  PlatformKey platform;
  platform.bundle = "appimage";
  // An array nested 200 deep inside an otherwise valid manifest; the reader must refuse input past
  // its nesting limit.
  const std::string deep = R"({"version":"0.2.0","x":)" + std::string(200, '[') +
                           std::string(200, ']') + R"(,"url":"https://p/a","signature":"s"})";
  struct Case {
    const char* name;
    const char* body;
    bool ok;
    const char* url = "";
  };
  // Within platforms, the key with the bundle suffix wins over the plain platform key, and any
  // platforms entry wins over the top-level url and signature. version, url and signature are
  // required. notes and pub_date are optional and null counts as absent, but a value that is
  // present must have the right type, and pub_date must be a real RFC 3339 time.
  const Case cases[] = {
      {"top level", R"({"version":"0.2.0","url":"https://p/a","signature":"c2ln"})", true,
       "https://p/a"},
      {"all fields",
       R"({"version":"0.2.0","notes":"n","pub_date":"2026-12-01T10:00:00.5+01:00","url":"https://p/a","signature":"s"})",
       true, "https://p/a"},
      {"bundle entry first",
       R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://p/plain","signature":"s"},"linux-x86_64-appimage":{"url":"https://p/appimage","signature":"s"}}})",
       true, "https://p/appimage"},
      {"plain platform entry serves",
       R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://p/plain","signature":"s"}}})",
       true, "https://p/plain"},
      {"platforms take precedence over the top level",
       R"({"version":"0.2.0","url":"https://p/top","signature":"s","platforms":{"linux-x86_64":{"url":"https://p/plain","signature":"s"}}})",
       true, "https://p/plain"},
      {"no entry for this platform",
       R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://p/w","signature":"s"}}})",
       false},
      {"entry without signature", R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u"}}})",
       false},
      {"no signature", R"({"version":"0.2.0","url":"https://p/a"})", false},
      {"no url", R"({"version":"0.2.0","signature":"s"})", false},
      {"no version", R"({"url":"https://p/a","signature":"s"})", false},
      {"version not semantic", R"({"version":"v0.2","url":"https://p/a","signature":"s"})", false},
      {"version a number", R"({"version":2,"url":"https://p/a","signature":"s"})", false},
      {"bad date", R"({"version":"0.2.0","pub_date":"yesterday","url":"u","signature":"s"})",
       false},
      {"impossible date",
       R"({"version":"0.2.0","pub_date":"2026-02-30T00:00:00Z","url":"u","signature":"s"})", false},
      {"null notes and date count as absent",
       R"({"version":"0.2.0","notes":null,"pub_date":null,"url":"https://p/a","signature":"s"})",
       true, "https://p/a"},
      {"notes not text", R"({"version":"0.2.0","notes":1,"url":"u","signature":"s"})", false},
      {"not an object", R"(["0.2.0"])", false},
      {"not JSON", R"({"version":"0.2.0",)", false},
      {"deeper than the reader's limit", deep.c_str(), false},
  };
  for (const auto& c : cases) {
    auto result = read_manifest(c.body, platform);
    EXPECT_EQ(result.manifest.has_value(), c.ok) << c.name << ": " << result.error;
    // The url is compared only when reading succeeded, since a failed result carries no manifest.
    if (result.manifest && c.ok) {
      EXPECT_EQ(result.manifest->package.url, c.url) << c.name;
    }
  }
}

// Accepted forms include a lower-case z, a space in place of T, fractional seconds, a leap second
// of 60, and February 29 in a leap year. Refused forms include a date without a time, month 13,
// February 29 in a common year, a missing offset, an offset without a colon, hour 24, and a dot
// with no digits after it.
TEST(Manifest, Rfc3339Dates) {
  for (const char* good :
       {"2026-12-14T07:50:04Z", "2024-02-29T23:59:60-05:30", "2026-01-01 00:00:00.123z"}) {
    EXPECT_TRUE(is_rfc3339(good)) << good;
  }
  for (const char* bad :
       {"2026-12-14", "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z", "2026-12-14T07:50:04",
        "2026-12-14T07:50:04+0100", "2026-12-14T24:00:00Z", "2026-12-14T07:50:04.Z"}) {
    EXPECT_FALSE(is_rfc3339(bad)) << bad;
  }
}

}  // namespace
}  // namespace lark::facilities
