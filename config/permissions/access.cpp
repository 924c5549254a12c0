/*
 * Decides each call from the page against a fixed grant table. build_access_table lists the
 * facility commands open to local pages in window "main", and build_command_authority joins that
 * table to the permission catalogue. check_page_call runs once per call. It checks the invoke key,
 * classifies the page URL as local or remote and asks resolve_access for matching grants. It then
 * routes the call to a facility command or an own command of the host.
 */
#include "config/permissions/access.hpp"

#include <openssl/crypto.h>

#include <array>
#include <cstdio>

namespace lark::config {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Iterative glob match with backtracking to the last "*": linear in practice, no recursion.
bool glob_match(std::string_view pattern, std::string_view text) {
  // star remembers the last "*" and starText how far it currently reaches. On a mismatch the star
  // absorbs one more character and matching resumes after it. For "m*n" against "main", "m"
  // matches and "*" is noted. "n" fails on "a" and "i", and the star grows each time. "n" then
  // matches the last character, so the result is true.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starText = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match an empty rest, so "main*" matches "main"; an empty text matches only an
  // empty or all-star pattern.
  return p == pattern.size();
}

bool origin_matches(const GrantOrigin& grant, const CallOrigin& call) {
  if (std::holds_alternative<LocalOrigin>(grant)) return std::holds_alternative<LocalOrigin>(call);
  const auto* remote = std::get_if<RemoteOrigin>(&call);
  // A grant that is not local can only hold RemoteGrantOrigin, so std::get is well defined here; a
  // remote grant never matches a local call.
  return remote && std::get<RemoteGrantOrigin>(grant).urlPattern.matches(remote->url);
}

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  for (const GlobPattern& pattern : patterns)
    if (pattern.matches(label)) return true;
  return false;
}

bool keys_equal(std::string_view expected, std::string_view received) {
  // The lengths are compared first; CRYPTO_memcmp then takes the same time wherever the bytes
  // differ.
  return expected.size() == received.size() &&
         CRYPTO_memcmp(expected.data(), received.data(), expected.size()) == 0;
}

// The received key comes from the page: printable ASCII only, and at most 128 bytes, so that the
// line stays one short line whatever the page sends.
std::string printable_key(std::string_view key) {
  constexpr std::size_t limit = 128;
  std::string out;
  for (std::size_t i = 0; i < key.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      // Byte 0x0a becomes "\x0a", four characters that fill the buffer with the terminator. A
      // backslash is escaped too, so a literal "\x" in the key cannot pass for an escape.
      std::array<char, 5> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02x", c);
      out.append(escaped.data());
    }
  }
  if (key.size() > limit) out.append("...");
  return out;
}

}  // namespace

bool GlobPattern::matches(std::string_view text) const {
  return glob_match(pattern_, text);
}

AccessTable build_access_table() {
  static constexpr std::string_view kGranted[] = {
      "plugin:autostart|disable",
      "plugin:autostart|enable",
      "plugin:autostart|is_enabled",
      "plugin:event|emit",
      "plugin:event|emit_to",
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:process|restart",
      "plugin:updater|check",
      "plugin:updater|download",
      "plugin:updater|download_and_install",
      "plugin:updater|install",
  };
  AccessTable table;
  for (std::string_view key : kGranted) {
    // Each key gets one grant: local pages only, window "main", no web-view pattern and no scope.
    CommandGrant grant{.origin = LocalOrigin{},
                       .windows = {GlobPattern("main")},
                       .webviews = {},
                       .scopeId = std::nullopt};
    table.allowedCommands[std::string(key)].push_back(std::move(grant));
  }
  // Left false, so check_page_call lets the host's own commands from local pages through without a
  // grant.
  table.appCommandsChecked = false;
  return table;
}

CommandAuthority build_command_authority(PermissionCatalog catalog, AccessTable table) {
  return CommandAuthority{.catalog = std::move(catalog),
                          .allowedCommands = std::move(table.allowedCommands),
                          .deniedCommands = std::move(table.deniedCommands),
                          .commandScopes = std::move(table.commandScopes),
                          .globalScopes = std::move(table.globalScopes),
                          .appCommandsChecked = table.appCommandsChecked};
}

std::optional<std::vector<CommandGrant>> resolve_access(const CommandAuthority& authority,
                                                        std::string_view commandKey,
                                                        std::string_view windowLabel,
                                                        std::string_view webviewLabel,
                                                        const CallOrigin& origin) {
  const std::string key(commandKey);
  // Denials are checked first and by origin alone: a matching deny refuses the call whatever the
  // window or web view, even when an allow grant would match.
  if (auto denied = authority.deniedCommands.find(key); denied != authority.deniedCommands.end()) {
    for (const CommandGrant& grant : denied->second)
      if (origin_matches(grant.origin, origin)) return std::nullopt;
  }
  auto allowed = authority.allowedCommands.find(key);
  if (allowed == authority.allowedCommands.end()) return std::nullopt;
  std::vector<CommandGrant> taken;
  for (const CommandGrant& grant : allowed->second) {
    if (!origin_matches(grant.origin, origin)) continue;
    // A grant applies when its web-view pattern or its window pattern matches; with no web-view
    // patterns, as in build_access_table, the window label alone decides.
    if (any_matches(grant.webviews, webviewLabel) || any_matches(grant.windows, windowLabel))
      taken.push_back(grant);
  }
  if (taken.empty()) return std::nullopt;
  return taken;
}

CallOrigin origin_of_page(std::string_view pageUrl) {
  // The own origin exactly, or followed by its path; "larkspiral://localhost.example" or
  // "larkspiral://localhost@x" are someone else's.
  if (pageUrl.starts_with(kOwnOrigin)) {
    std::string_view rest = pageUrl.substr(kOwnOrigin.size());
    if (rest.empty() || rest.front() == '/') return LocalOrigin{};
  }
  // Everything else, an empty URL included, is remote and keeps its full URL for matching remote
  // grants.
  return RemoteOrigin{std::string(pageUrl)};
}

PageCallOutcome check_page_call(const CommandAuthority& authority, std::string_view expectedKey,
                                const HostCommands& host, const PageCall& call) {
  const CallOrigin origin = origin_of_page(call.pageUrl);

  // The key is checked before anything else, so a call with a wrong key is dropped whatever the
  // grants say.
  if (!keys_equal(expectedKey, call.invokeKey)) {
    return DropCall{"dropped a call from the page with an invalid invoke key: received \"" +
                    printable_key(call.invokeKey) + "\""};
  }

  const bool granted =
      resolve_access(authority, call.command, call.windowLabel, call.webviewLabel, origin)
          .has_value();

  const bool builtIn = call.command.starts_with(kPluginPrefix);
  std::string_view facility, name;
  if (builtIn) {
    std::string_view rest = call.command.substr(kPluginPrefix.size());
    // "plugin:event|listen" gives facility "event" and name "listen", and "plugin:a|b|c" gives
    // name "b"; with no "|" the name stays empty.
    const std::size_t bar = rest.find('|');
    facility = rest.substr(0, bar);
    if (bar != std::string_view::npos) {
      std::string_view after = rest.substr(bar + 1);
      name = after.substr(0, after.find('|'));
    }
  }

  const bool ownFromLocal =
      !builtIn && std::holds_alternative<LocalOrigin>(origin) && !authority.appCommandsChecked;
  const bool channelData = host.channelDataCommand && call.command == *host.channelDataCommand;
  // A call passes when it is an own command from a local page, holds a grant or is the
  // channel-data command; otherwise it is refused.
  if (!ownFromLocal && !granted && !channelData) {
    return RefuseCall{"Command " + std::string(call.command) + " not allowed by ACL"};
  }

  if (builtIn) {
    auto handled = host.facilities.find(facility);
    // A granted facility command that the host does not implement is refused as not found, and
    // that text names only the command name.
    if (handled == host.facilities.end() || !handled->second.contains(name))
      return RefuseCall{"Command " + std::string(name) + " not found"};
    return RunFacilityCommand{std::string(facility), std::string(name)};
  }
  if (!host.own.contains(call.command))
    return RefuseCall{"Command " + std::string(call.command) + " not found"};
  return RunOwnCommand{std::string(call.command)};
}

}  // namespace lark::config
