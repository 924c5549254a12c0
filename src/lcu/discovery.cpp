/*
 * Turns the two places a running client leaves its port and password into `LcuCredentials`: the
 * lockfile in an install folder, and the arguments of the client's process. The parsers
 * `parse_port`, `parse_lockfile` and `parse_client_args` work on text only. `read_lockfile` and
 * `find_client_process` feed them file contents and process lists. The overloads at the end go
 * through a `DiscoveryPlatform`, so `find_lockfile` reaches the folder loop through the platform's
 * virtual `find_lockfile`, which an override may wrap. In this file every failure ends as an empty
 * optional, and the search loops then move on to the next candidate.
 */
#include "lcu/discovery.hpp"

#include <array>
#include <fstream>
#include <iterator>

#include "json/json.hpp"

namespace lark::lcu {
namespace {

// A lockfile is a few dozen bytes; anything far larger is not one.
constexpr std::uintmax_t kMaxLockfileBytes = 64 * 1024;

// Unicode White_Space, UTF-8 encoded.
constexpr std::array<std::string_view, 25> kWhiteSpace{
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Repeats whole passes until one removes nothing, because removing one space can expose another
// that comes earlier in the table. For example, " \t1" loses the space in the first pass and the
// tab in the second, and a third pass ends the loop. The loop always ends, since every change
// shortens `s`.
std::string_view trim_unicode_space(std::string_view s) {
  for (bool changed = true; changed;) {
    changed = false;
    for (std::string_view ws : kWhiteSpace) {
      if (s.starts_with(ws)) {
        s.remove_prefix(ws.size());
        changed = true;
      }
      if (s.ends_with(ws)) {
        s.remove_suffix(ws.size());
        changed = true;
      }
    }
  }
  return s;
}

// Drops every leading and every trailing double quote, not only one matched pair. A quoted
// "--app-port=1" loses both quotes, and an argument made only of quotes becomes empty.
std::string_view strip_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

}  // namespace

// Accumulates in 32 bits and gives up at the first value above 65535, so a long run of digits
// cannot overflow. Leading zeros cost nothing: "+008080" reads as 8080, while "0", "00", "-5" and
// "++1" give nothing.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.empty() || text == "+" || text == "-") return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after every digit, so `value` never exceeds 65535 * 10 + 9 before the test.
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Splits on every colon and keeps empty fields, so exactly four colons give five fields. For
// example, "Client:1234:8080:abc:https" gives port 8080 and password abc. Fields 0 and 1 are not
// checked. A password containing a colon gives six fields and is rejected.
std::optional<LcuCredentials> parse_lockfile(std::string_view text) {
  text = trim_unicode_space(text);
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t colon = text.find(':');
    // With `npos`, `substr` takes the rest of the text, so the last field is pushed before the
    // loop breaks.
    fields.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  if (fields.size() != 5 || fields[4] != "https") return std::nullopt;
  const auto port = parse_port(fields[2]);
  if (!port || fields[3].empty()) return std::nullopt;
  return LcuCredentials{std::string(fields[3]), *port};
}

std::optional<LcuCredentials> parse_client_args(const std::vector<std::string>& args) {
  constexpr std::string_view kPort = "--app-port=";
  constexpr std::string_view kToken = "--remoting-auth-token=";
  std::optional<std::optional<std::uint16_t>> port;  // outcome of the last --app-port=
  std::optional<std::string> token;
  for (const std::string& raw : args) {
    // Each argument is made lossy UTF-8 and unquoted before its prefix is matched. `text` must
    // outlive `arg`, which views into it.
    const std::string text = json::to_utf8_lossy(raw);
    const std::string_view arg = strip_quotes(text);
    if (arg.starts_with(kPort)) {
      port = parse_port(arg.substr(kPort.size()));
    } else if (arg.starts_with(kToken) && arg.size() > kToken.size()) {
      token = std::string(arg.substr(kToken.size()));
    }
  }
  // Rejects when no port option appeared, when the last one did not parse, or when no non-empty
  // token appeared. For example, "--app-port=1" followed by "--app-port=x" gives nothing, although
  // the first port was good.
  if (!port || !*port || !token) return std::nullopt;
  return LcuCredentials{std::move(*token), **port};
}

std::string join_windows_path(std::string_view left, std::string_view right) {
  std::string out(left);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out.push_back('\\');
  out.append(right);
  return out;
}

std::vector<std::string> candidate_install_folders(
    const std::optional<std::string>& program_files) {
  std::vector<std::string> folders{
      "C:\\Riot Games\\League of Legends",
      "D:\\Riot Games\\League of Legends",
      "/Applications/League of Legends.app/Contents/LoL",
  };
  // The nested joins keep a `ProgramFiles` value that already ends in a separator from getting a
  // second one.
  if (program_files) {
    folders.push_back(
        join_windows_path(join_windows_path(*program_files, "Riot Games"), "League of Legends"));
  }
  return folders;
}

std::optional<LcuCredentials> read_lockfile(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "lockfile";
  std::error_code ec;
  // The `error_code` overloads turn a missing, vanished or unreadable file into a plain refusal
  // instead of an exception.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(file, ec);
  // The size is checked before reading, so a 70000-byte file is refused without any byte being
  // read. It is checked again after reading, because the file can grow between the two.
  if (ec || size > kMaxLockfileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || text.size() > kMaxLockfileBytes || !json::is_valid_utf8(text)) {
    return std::nullopt;
  }
  return parse_lockfile(text);
}

// The folder order decides which lockfile wins when several exist. A folder whose lockfile fails
// to parse does not stop the search.
std::optional<LcuCredentials> find_lockfile(const std::vector<std::filesystem::path>& folders) {
  for (const auto& folder : folders) {
    if (auto found = read_lockfile(folder)) return found;
  }
  return std::nullopt;
}

bool is_client_process_name(std::string_view name) {
  // Only 'A' to 'Z' are lowered. Any other byte, non-ASCII included, must match exactly.
  const auto equals_ascii_nocase = [&](std::string_view want) {
    if (name.size() != want.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      char a = name[i], b = want[i];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
      if (a != b) return false;
    }
    return true;
  };
  return equals_ascii_nocase("LeagueClientUx.exe") || equals_ascii_nocase("LeagueClientUx");
}

// A process with a matching name but unusable arguments is passed over, and the search goes on to
// later processes.
std::optional<LcuCredentials> find_client_process(const std::vector<ProcessInfo>& processes) {
  for (const ProcessInfo& p : processes) {
    if (!is_client_process_name(json::to_utf8_lossy(p.name))) continue;
    if (auto found = parse_client_args(p.args)) return found;
  }
  return std::nullopt;
}

// The default path. It only reads `install_folders()` in order, with nothing around the reads.
std::optional<LcuCredentials> DiscoveryPlatform::find_lockfile() const {
  return lcu::find_lockfile(install_folders());
}

std::optional<LcuCredentials> find_lockfile(const DiscoveryPlatform& platform) {
  return platform.find_lockfile();
}

std::optional<LcuCredentials> find_client_process(const DiscoveryPlatform& platform) {
  return find_client_process(platform.process_snapshot());
}

// Each call builds a fresh system platform, so nothing is cached between calls.
std::optional<LcuCredentials> find_lockfile() {
  return find_lockfile(*system_discovery_platform());
}

std::optional<LcuCredentials> find_client_process() {
  return find_client_process(*system_discovery_platform());
}

}  // namespace lark::lcu
