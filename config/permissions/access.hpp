#pragma once
// The grants of the page's calls and the check that every call from the page passes before anything
// runs: which built-in facility commands the interface may call, from which pages and windows, and
// what a call meets (run, refuse with a text, or drop unanswered).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/own_origin.hpp"
#include "config/permissions/catalog.hpp"

namespace lark::config {

// A glob over labels or URLs: "*" any run of characters, "?" any one character, the rest literal.
class GlobPattern {
 public:
  explicit GlobPattern(std::string pattern) : pattern_(std::move(pattern)) {}
  bool matches(std::string_view text) const;
  const std::string& text() const { return pattern_; }

 private:
  std::string pattern_;
};

// Where a call comes from: a page the host serves itself, or any other page (with its URL).
struct LocalOrigin {};
struct RemoteOrigin {
  std::string url;
};
using CallOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// A grant's origin condition: local pages, or remote pages whose URL matches the pattern.
struct RemoteGrantOrigin {
  GlobPattern urlPattern;
};
using GrantOrigin = std::variant<LocalOrigin, RemoteGrantOrigin>;

struct CommandGrant {
  GrantOrigin origin;
  std::vector<GlobPattern> windows;
  std::vector<GlobPattern> webviews;
  std::optional<std::uint64_t> scopeId;
};

using ScopeValues = std::vector<nlohmann::json>;

struct AccessTable {
  std::map<std::string, std::vector<CommandGrant>> allowedCommands;
  std::map<std::string, std::vector<CommandGrant>> deniedCommands;
  std::map<std::uint64_t, ScopeValues> commandScopes;
  std::map<std::string, ScopeValues> globalScopes;
  bool appCommandsChecked = false;
};

struct CommandAuthority {
  PermissionCatalog catalog;
  std::map<std::string, std::vector<CommandGrant>> allowedCommands;
  std::map<std::string, std::vector<CommandGrant>> deniedCommands;
  std::map<std::uint64_t, ScopeValues> commandScopes;
  std::map<std::string, ScopeValues> globalScopes;
  bool appCommandsChecked = false;
};

// The twelve grants of the window "main" for local pages.
AccessTable build_access_table();

CommandAuthority build_command_authority(PermissionCatalog catalog, AccessTable table);

// The grants of `commandKey` that apply to a call from this window, web view and origin; none when
// the key is denied for the origin, not granted, or no grant's pattern matches.
std::optional<std::vector<CommandGrant>> resolve_access(const CommandAuthority& authority,
                                                        std::string_view commandKey,
                                                        std::string_view windowLabel,
                                                        std::string_view webviewLabel,
                                                        const CallOrigin& origin);

// A page URL (or bare origin) is local when it is the host's own origin.
CallOrigin origin_of_page(std::string_view pageUrl);

// What the host itself handles: its own commands by name, and per facility the command names that
// the facility implements ("event" -> {"listen", "unlisten"}).
struct HostCommands {
  std::set<std::string, std::less<>> own;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> facilities;
  // A command by which a page collects message-channel data, exempt from the grants; none here,
  // since channel messages are pushed to the page.
  std::optional<std::string> channelDataCommand;
};

struct PageCall {
  std::string_view command;    // exactly as the page sent it
  std::string_view invokeKey;  // the key that came with the call
  std::string_view pageUrl;    // URL or origin of the calling page
  std::string_view windowLabel;
  std::string_view webviewLabel;  // the web view's label; the main web view shares "main"
};

struct RunOwnCommand {
  std::string name;
};
struct RunFacilityCommand {
  std::string facility;  // "event", "updater", ...
  std::string command;   // "listen", "check", ...
};
// Refused: `message` is the error value the page's call rejects with (sent as a JSON string).
struct RefuseCall {
  std::string message;
};
// Dropped without any answer; the host writes `errorLine` (one line, no newline) to standard error.
struct DropCall {
  std::string errorLine;
};
using PageCallOutcome = std::variant<RunOwnCommand, RunFacilityCommand, RefuseCall, DropCall>;

// The decision for one call of the page. Pure: it reads only its arguments. The invoke key is
// compared in constant time, and the drop line names only the received key (escaped, shortened),
// never the expected one.
PageCallOutcome check_page_call(const CommandAuthority& authority, std::string_view expectedKey,
                                const HostCommands& host, const PageCall& call);

}  // namespace lark::config
