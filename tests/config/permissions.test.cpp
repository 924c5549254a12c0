/*
 * Tests how calls from pages are authorised. It checks the generated permission catalog of plugin
 * entries, the access table that grants a subset of their commands to the main window, glob
 * matching, and access resolution over allowed and denied grants. It then checks check_page_call,
 * which turns an incoming call into one of four outcomes: run an own command, run a facility
 * command, refuse with a message, or drop. The catalog and table are built fresh in each test, and
 * the authority combines them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/permissions/access.hpp"
#include "config/permissions/catalog.hpp"

namespace lark::config {
namespace {

TEST(PermissionCatalog, CountsDefaultSetsAndIdentifiers) {
  const PermissionCatalog catalog = build_permission_catalog();
  ASSERT_EQ(catalog.size(), 13u);

  struct Counts {
    std::string key;
    std::size_t commands, permissions, defaults;
  };
  // Every plugin entry has one allow- and one deny- permission per command, so permissions are
  // twice commands. The "core" entry has neither; it has only a default set. The rows are in key
  // order, which the catalog iteration must follow.
  const std::vector<Counts> expected = {
      {"autostart", 3, 6, 3},       {"core", 0, 0, 9},
      {"core:app", 18, 36, 8},      {"core:event", 4, 8, 4},
      {"core:image", 5, 10, 5},     {"core:menu", 22, 44, 22},
      {"core:path", 9, 18, 9},      {"core:resources", 1, 2, 1},
      {"core:tray", 16, 32, 16},    {"core:webview", 18, 36, 4},
      {"core:window", 79, 158, 28}, {"process", 2, 4, 2},
      {"updater", 4, 8, 4},
  };
  std::size_t commands = 0, permissions = 0, defaults = 0, i = 0;
  for (const auto& [key, entry] : catalog) {
    SCOPED_TRACE(key);
    // Guards the index into expected if the catalog held more entries than listed.
    ASSERT_LT(i, expected.size());
    EXPECT_EQ(key, expected[i].key);
    std::size_t entryCommands = 0;
    for (const auto& [id, permission] : entry.permissions) {
      EXPECT_EQ(id, permission.identifier);
      EXPECT_FALSE(permission.description || permission.version || permission.platforms ||
                   permission.scope.allow || permission.scope.deny);
      if (id.starts_with("allow-")) {
        ASSERT_EQ(permission.commands.allow.size(), 1u);
        EXPECT_TRUE(permission.commands.deny.empty());
        // The id is rebuilt from the permission's single command, so a name and its command cannot
        // disagree.
        EXPECT_EQ(id, allow_permission_id(permission.commands.allow[0]));
        ++entryCommands;
      } else {
        ASSERT_EQ(permission.commands.deny.size(), 1u);
        EXPECT_TRUE(permission.commands.allow.empty());
        EXPECT_EQ(id, deny_permission_id(permission.commands.deny[0]));
      }
    }
    EXPECT_EQ(entryCommands, expected[i].commands);
    EXPECT_EQ(entry.permissions.size(), expected[i].permissions);
    ASSERT_TRUE(entry.defaultSet);
    EXPECT_EQ(entry.defaultSet->identifier, "default");
    EXPECT_EQ(entry.defaultSet->description, "");
    EXPECT_EQ(entry.defaultSet->permissions.size(), expected[i].defaults);
    // Default sets only ever grant; no deny- permission is a member.
    for (const std::string& member : entry.defaultSet->permissions)
      EXPECT_FALSE(member.starts_with("deny-")) << member;
    EXPECT_TRUE(entry.permissionSets.empty());
    EXPECT_FALSE(entry.globalScopeSchema);
    commands += entryCommands;
    permissions += entry.permissions.size();
    defaults += entry.defaultSet->permissions.size();
    ++i;
  }
  EXPECT_EQ(commands, 181u);
  EXPECT_EQ(permissions, 362u);
  EXPECT_EQ(defaults, 115u);

  // The core default set lists the other entries' default sets, in this order rather than sorted.
  EXPECT_EQ(catalog.at("core").defaultSet->permissions,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  // Default sets keep their listed order, not the map's.
  EXPECT_EQ(catalog.at("updater").defaultSet->permissions,
            (std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                      "allow-download-and-install"}));
  EXPECT_TRUE(catalog.at("core:window").permissions.contains("deny-is-enabled"));
  EXPECT_TRUE(catalog.at("process").permissions.contains("allow-exit"));
  // Both keys have the form "plugin:<name>|<command>"; for the core:resources entry the "core:"
  // part does not appear in the key.
  EXPECT_EQ(command_key("core:resources", "close"), "plugin:resources|close");
  EXPECT_EQ(command_key("updater", "check"), "plugin:updater|check");
}

TEST(AccessTable, TwelveGrantsAreTheGrantedDefaultSets) {
  const AccessTable table = build_access_table();
  const PermissionCatalog catalog = build_permission_catalog();
  std::vector<std::string> fromCatalog;
  // Maps each default-set member of the three granted entries to its command key; members are all
  // allow- permissions, so commands.allow[0] exists. With restart this gives 3 + 4 + 4 + 1 = 12
  // keys, sorted because the table iterates in key order.
  for (const char* entry : {"autostart", "core:event", "updater"})
    for (const std::string& id : catalog.at(entry).defaultSet->permissions)
      for (const auto& [pid, permission] : catalog.at(entry).permissions)
        if (pid == id) fromCatalog.push_back(command_key(entry, permission.commands.allow[0]));
  fromCatalog.push_back(command_key("process", "restart"));
  std::sort(fromCatalog.begin(), fromCatalog.end());

  std::vector<std::string> keys;
  for (const auto& [key, grants] : table.allowedCommands) {
    keys.push_back(key);
    ASSERT_EQ(grants.size(), 1u);
    // Each grant covers local pages only, names exactly the window "main", and leaves webviews
    // unrestricted.
    EXPECT_TRUE(std::holds_alternative<LocalOrigin>(grants[0].origin));
    ASSERT_EQ(grants[0].windows.size(), 1u);
    EXPECT_EQ(grants[0].windows[0].text(), "main");
    EXPECT_TRUE(grants[0].webviews.empty());
  }
  EXPECT_EQ(keys, fromCatalog);
  EXPECT_TRUE(table.deniedCommands.empty());
  EXPECT_FALSE(table.appCommandsChecked);
}

TEST(GlobPattern, MatchesWildcards) {
  // Matching covers the whole string, so "main2" fails; '*' spans any run of characters, dots
  // included, and '?' matches exactly one.
  EXPECT_TRUE(GlobPattern("main").matches("main"));
  EXPECT_FALSE(GlobPattern("main").matches("main2"));
  EXPECT_TRUE(GlobPattern("https://*.example.com/*").matches("https://a.example.com/x"));
  EXPECT_FALSE(GlobPattern("https://*.example.com/*").matches("https://example.org/"));
  EXPECT_TRUE(GlobPattern("w?n*").matches("window"));
}

TEST(ResolveAccess, DeniedAndRemoteGrants) {
  CommandAuthority authority =
      build_command_authority(build_permission_catalog(), build_access_table());
  // The default grant checks the window label ("main") and not the webview label, so swapping the
  // two labels fails.
  EXPECT_TRUE(resolve_access(authority, "plugin:event|listen", "main", "other", LocalOrigin{}));
  EXPECT_FALSE(resolve_access(authority, "plugin:event|listen", "other", "main", LocalOrigin{}));

  authority.allowedCommands["plugin:x|y"].push_back(
      {RemoteGrantOrigin{GlobPattern("https://ok.test/*")}, {}, {GlobPattern("view")}, {}});
  // A remote grant matches the page URL against its pattern; it covers neither other URLs nor
  // local pages.
  EXPECT_TRUE(
      resolve_access(authority, "plugin:x|y", "w", "view", RemoteOrigin{"https://ok.test/a"}));
  EXPECT_FALSE(
      resolve_access(authority, "plugin:x|y", "w", "view", RemoteOrigin{"https://no.test/"}));
  EXPECT_FALSE(resolve_access(authority, "plugin:x|y", "w", "view", LocalOrigin{}));

  // A denial for the call's origin wins whatever the windows say.
  authority.deniedCommands["plugin:event|listen"].push_back({LocalOrigin{}, {}, {}, {}});
  EXPECT_FALSE(resolve_access(authority, "plugin:event|listen", "main", "main", LocalOrigin{}));
}

// Serves as the expected key below; a call must present exactly these 64 characters to avoid being
// dropped.
constexpr std::string_view kKey =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// The own origin is the system's: the checks read the same on both.
const std::string kOrigin(kOwnOrigin);
const std::string kPage = kOrigin + "/index.html";
// Starts with the own origin as text but names another host, so a prefix comparison would wrongly
// accept it.
const std::string kLookAlike = kOrigin + ".evil.test/";

struct CallCase {
  const char* name;
  std::string_view command;
  std::string_view key;
  std::string_view page;
  std::string_view window;
  PageCallOutcome expected;
};

// Turns an outcome into text, so failures print it and two outcomes of the same kind compare by
// content.
std::string describe(const PageCallOutcome& outcome) {
  return std::visit(
      [](const auto& o) -> std::string {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, RunOwnCommand>) return "own " + o.name;
        if constexpr (std::is_same_v<T, RunFacilityCommand>)
          return "facility " + o.facility + "|" + o.command;
        if constexpr (std::is_same_v<T, RefuseCall>) return "refuse " + o.message;
        if constexpr (std::is_same_v<T, DropCall>) return "drop";
      },
      outcome);
}

// A host as the check sees it: the eleven own commands, and facilities that serve some commands
// (the real table comes from the host's own code and is checked in the host's tests).
HostCommands sample_host() {
  HostCommands host;
  host.own = {"lcu_replay",       "save_export",      "session_load",      "session_store",
              "session_clear",    "live_own_items",   "set_tray_labels",   "set_close_to_tray",
              "lcu_import_items", "lcu_import_runes", "lcu_local_identity"};
  host.facilities["event"] = {"listen", "unlisten"};
  // Deliberately lacks "emit", which the event grant allows, to produce the "granted, not handled"
  // case.
  host.facilities["updater"] = {"check", "download_and_install"};
  return host;
}

TEST(CheckPageCall, Outcomes) {
  const CommandAuthority authority =
      build_command_authority(build_permission_catalog(), build_access_table());
  const HostCommands host = sample_host();
  // Own commands run from any local window but need a name the host lists; unknown names report
  // "not found". Facility commands need exactly one bar after "plugin:" and a grant. A granted
  // command the facility does not serve reports only its command part. Remote and look-alike pages
  // are refused even for own commands. A wrong or empty key drops the call whatever the other
  // fields say.
  const std::vector<CallCase> cases = {
      {"own command", "lcu_replay", kKey, kPage, "main", RunOwnCommand{"lcu_replay"}},
      {"own command, bare origin", "session_load", kKey, kOrigin, "main",
       RunOwnCommand{"session_load"}},
      {"own command from another local window", "save_export", kKey, kPage, "other",
       RunOwnCommand{"save_export"}},
      {"unknown own command", "lcu_teleport", kKey, kPage, "main",
       RefuseCall{"Command lcu_teleport not found"}},
      {"granted built-in", "plugin:event|listen", kKey, kPage, "main",
       RunFacilityCommand{"event", "listen"}},
      {"granted updater", "plugin:updater|download_and_install", kKey, kPage, "main",
       RunFacilityCommand{"updater", "download_and_install"}},
      {"process exit", "plugin:process|exit", kKey, kPage, "main",
       RefuseCall{"Command plugin:process|exit not allowed by ACL"}},
      {"resources close", "plugin:resources|close", kKey, kPage, "main",
       RefuseCall{"Command plugin:resources|close not allowed by ACL"}},
      {"ungranted window close", "plugin:window|close", kKey, kPage, "main",
       RefuseCall{"Command plugin:window|close not allowed by ACL"}},
      {"granted built-in, other window", "plugin:event|listen", kKey, kPage, "settings",
       RefuseCall{"Command plugin:event|listen not allowed by ACL"}},
      {"granted built-in, remote page", "plugin:event|listen", kKey, "https://evil.test/", "main",
       RefuseCall{"Command plugin:event|listen not allowed by ACL"}},
      {"look-alike host", "lcu_replay", kKey, kLookAlike, "main",
       RefuseCall{"Command lcu_replay not allowed by ACL"}},
      {"own command, remote page", "lcu_replay", kKey, "https://evil.test/index.html", "main",
       RefuseCall{"Command lcu_replay not allowed by ACL"}},
      {"no bar", "plugin:event", kKey, kPage, "main",
       RefuseCall{"Command plugin:event not allowed by ACL"}},
      {"second bar", "plugin:event|listen|x", kKey, kPage, "main",
       RefuseCall{"Command plugin:event|listen|x not allowed by ACL"}},
      {"granted, not handled", "plugin:event|emit", kKey, kPage, "main",
       RefuseCall{"Command emit not found"}},
      {"wrong key", "lcu_replay", "ffff", kPage, "main", DropCall{}},
      {"empty key", "plugin:event|listen", "", kPage, "main", DropCall{}},
      {"wrong key, remote page", "lcu_replay", "x", "https://evil.test/", "main", DropCall{}},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PageCallOutcome got =
        check_page_call(authority, kKey, host, {c.command, c.key, c.page, c.window, c.window});
    // Kinds are compared first so a mismatch prints the actual outcome; drops are not compared by
    // content because their error line is tested separately.
    ASSERT_EQ(got.index(), c.expected.index()) << describe(got);
    if (!std::holds_alternative<DropCall>(got)) {
      EXPECT_EQ(describe(got), describe(c.expected));
    }
  }
}

TEST(CheckPageCall, WrongKeyLineNamesOnlyTheReceivedKey) {
  const CommandAuthority authority =
      build_command_authority(build_permission_catalog(), build_access_table());
  // The received key carries a newline and an escape character that would start a forged second
  // line or colour a terminal.
  const std::string received = "deadbeef\n\x1b[31mforged line";
  const PageCallOutcome got = check_page_call(authority, kKey, sample_host(),
                                              {"lcu_replay", received, kPage, "main", "main"});
  const auto* drop = std::get_if<DropCall>(&got);
  ASSERT_NE(drop, nullptr);
  // The line must never reveal the expected key, only the received one, with control bytes escaped
  // as \x0a and \x1b so it stays one line.
  EXPECT_EQ(drop->errorLine.find(kKey), std::string::npos);
  EXPECT_NE(drop->errorLine.find("deadbeef\\x0a\\x1b[31mforged line"), std::string::npos)
      << drop->errorLine;
  EXPECT_EQ(drop->errorLine.find('\n'), std::string::npos);

  const std::string huge(10000, 'a');
  const auto long_drop = std::get<DropCall>(check_page_call(
      authority, kKey, sample_host(), {"lcu_replay", huge, kPage, "main", "main"}));
  // A 10000-character key must yield a line under 300 characters, so the received key is cut
  // before it is written.
  EXPECT_LT(long_drop.errorLine.size(), 300u);
}

}  // namespace
}  // namespace lark::config
