/*
 * Reads and checks the update manifest JSON, compares semantic versions by precedence, and builds
 * the address the manifest is fetched from. read_manifest parses the body, checks the version and
 * the optional notes and pub_date, then takes this platform's package either from "platforms" or
 * from the top level. Each failed check returns a message and no manifest. compare_versions orders
 * versions by major, minor and patch, then by pre-release identifiers compared dot by dot with the
 * helpers above it. manifest_address fills the endpoint's placeholders, the percent-encoded forms
 * first.
 */
#include "facilities/manifest.hpp"

#include "json/json.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace lark::facilities {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Always returns at least one part: "rc.1" gives "rc" and "1", "a..b" gives an empty middle part,
// and "" gives one empty part.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    auto dot = s.find('.');
    out.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    s.remove_prefix(dot + 1);
  }
}

// Numeric identifiers rank below alphanumeric ones, and alphanumeric ones compare by byte order:
// "2" < "10", "9" < "alpha" and "alpha" < "beta".
int compare_identifiers(std::string_view a, std::string_view b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    // Numeric identifiers have no leading zeros; longer is larger.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (na != nb) return na ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

// Each search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Reads n digits at position at as a number and checks lo <= value <= hi; the check fails when the
// span runs past the end or holds a non-digit. For "2024-13", digits_at(s, 5, 2, 1, 12) reads 13
// and fails.
bool digits_at(std::string_view s, std::size_t at, std::size_t n, int lo, int hi) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[at + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v >= lo && v <= hi;
}

// Returns null when the key is absent or its value is not a string; the pointer stays valid only
// while the object lives.
const std::string* text_member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

// Example order: 1.0.0-alpha < 1.0.0-alpha.1 (fewer identifiers) < 1.0.0-beta < 1.0.0 (no
// pre-release).
int compare_versions(const config::SemanticVersion& a, const config::SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  if (a.preRelease.empty() || b.preRelease.empty()) {
    if (a.preRelease.empty() == b.preRelease.empty()) return 0;
    return a.preRelease.empty() ? 1 : -1;  // a pre-release comes before its release
  }
  auto ia = split_dots(a.preRelease), ib = split_dots(b.preRelease);
  for (std::size_t i = 0; i < std::min(ia.size(), ib.size()); ++i) {
    if (int c = compare_identifiers(ia[i], ib[i]); c != 0) return c;
  }
  if (ia.size() == ib.size()) return 0;
  return ia.size() < ib.size() ? -1 : 1;
}

bool is_rfc3339(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS[.frac](Z|±HH:MM)
  if (s.size() < 20 || !digits_at(s, 0, 4, 0, 9999) || s[4] != '-' || !digits_at(s, 5, 2, 1, 12) ||
      s[7] != '-' || !digits_at(s, 8, 2, 1, 31) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      !digits_at(s, 11, 2, 0, 23) || s[13] != ':' || !digits_at(s, 14, 2, 0, 59) || s[16] != ':' ||
      !digits_at(s, 17, 2, 0, 60)) {
    return false;
  }
  // Past the pattern check every field is known to be digits, so from_chars cannot fail here. The
  // table allows February 29, and the leap rule then rejects it in years such as 2023 or 1900,
  // while 2000 passes.
  int year = 0, month = 0, day = 0;
  std::from_chars(s.data(), s.data() + 4, year);
  std::from_chars(s.data() + 5, s.data() + 7, month);
  std::from_chars(s.data() + 8, s.data() + 10, day);
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
  std::size_t at = 19;
  // A fraction must hold at least one digit; "…:00.Z" is refused.
  if (at < s.size() && s[at] == '.') {
    const std::size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == start) return false;
  }
  auto rest = s.substr(at);
  if (rest == "Z" || rest == "z") return true;
  // The offset must be exactly ±HH:MM, so anything else after the seconds is refused; for example,
  // "+0100" fails.
  return rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && digits_at(rest, 1, 2, 0, 23) &&
         rest[3] == ':' && digits_at(rest, 4, 2, 0, 59);
}

ManifestResult read_manifest(std::string_view body, const PlatformKey& platform) {
  auto fail = [](std::string why) { return ManifestResult{std::nullopt, std::move(why)}; };
  json::ParseError perr;
  auto value = json::parse(body, &perr);
  if (!value) return fail("the manifest is not JSON: " + perr.message);
  if (!value->is_object()) return fail("the manifest is not an object");
  UpdateManifest m;
  const auto* version = text_member(*value, "version");
  if (!version) return fail("the manifest has no version");
  auto parsed = config::parse_semantic_version(*version);
  if (!parsed) return fail("the manifest's version is not a semantic version");
  m.version = std::move(*parsed);
  m.versionText = *version;
  // null stands for an absent value.
  if (value->contains("notes") && !(*value)["notes"].is_null()) {
    const auto* notes = text_member(*value, "notes");
    if (!notes) return fail("the manifest's notes are not a text");
    m.notes = *notes;
  }
  if (value->contains("pub_date") && !(*value)["pub_date"].is_null()) {
    const auto* date = text_member(*value, "pub_date");
    if (!date || !is_rfc3339(*date)) return fail("the manifest's pub_date is not a date");
    m.pubDate = *date;
  }
  // Both url and signature must be strings; their contents are not checked here.
  auto read_package = [&](const nlohmann::json& object) -> std::optional<ManifestPackage> {
    if (!object.is_object()) return std::nullopt;
    const auto* url = text_member(object, "url");
    const auto* signature = text_member(object, "signature");
    if (!url || !signature) return std::nullopt;
    return ManifestPackage{*url, *signature};
  };
  if (auto platforms = value->find("platforms"); platforms != value->end()) {
    if (!platforms->is_object()) return fail("the manifest's platforms are not an object");
    // For example, target "linux", arch "x86_64" and bundle "tar" try "linux-x86_64-tar" first,
    // then "linux-x86_64". An empty bundle tries only the second key.
    const std::string base = platform.target + "-" + platform.arch;
    std::optional<ManifestPackage> package;
    for (const auto& key : {base + "-" + platform.bundle, base}) {
      if (platform.bundle.empty() && key != base) continue;
      // A key that is found but holds a malformed entry fails at once; the lookup does not fall
      // back to the next key.
      if (auto entry = platforms->find(key); entry != platforms->end()) {
        package = read_package(*entry);
        if (!package) return fail("the manifest's entry " + key + " lacks a url or signature");
        break;
      }
    }
    if (!package) return fail("the manifest has no package for " + base);
    m.package = std::move(*package);
  } else {
    auto package = read_package(*value);
    if (!package) return fail("the manifest lacks a url or signature");
    m.package = std::move(*package);
  }
  // raw keeps the whole parsed document, including members not read here.
  m.raw = std::move(*value);
  return ManifestResult{std::move(m), {}};
}

// An empty bundle is sent as "unknown", and values are inserted as they are, without
// percent-encoding. For example, "/{{target}}/{{arch}}/{{current_version}}" with 1.2.0 becomes
// "/linux/x86_64/1.2.0".
std::string manifest_address(std::string_view endpoint, std::string_view current_version,
                             const PlatformKey& platform) {
  std::string out(endpoint);
  const std::pair<std::string_view, std::string_view> values[] = {
      {"current_version", current_version},
      {"target", platform.target},
      {"arch", platform.arch},
      {"bundle_type", platform.bundle.empty() ? std::string_view("unknown") : platform.bundle}};
  for (const auto& [name, value] : values) {
    // "%7B" and "%7D" are the percent-encoded '{' and '}', so an endpoint that has already been
    // URL-encoded is filled in as well.
    replace_all(out, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  for (const auto& [name, value] : values) {
    replace_all(out, "{{" + std::string(name) + "}}", value);
  }
  return out;
}

}  // namespace lark::facilities
