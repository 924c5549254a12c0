#pragma once
// The catalogue of the web-view host's built-in facilities: each facility's commands, the allow and
// deny permission of every command, and the facility's default set. It grants nothing by itself;
// the access table decides which calls pass.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lark::config {

struct PermissionCommands {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct PermissionScope {
  std::optional<std::vector<nlohmann::json>> allow;
  std::optional<std::vector<nlohmann::json>> deny;
};

struct Permission {
  std::optional<std::uint64_t> version;
  std::string identifier;
  std::optional<std::string> description;
  PermissionCommands commands;
  PermissionScope scope;
  std::optional<std::vector<std::string>> platforms;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

struct PluginPermissions {
  std::optional<PermissionSet> defaultSet;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> permissionSets;
  std::optional<nlohmann::json> globalScopeSchema;
};

// Keyed by catalogue key ("autostart", "core:event", ...), in byte order.
using PermissionCatalog = std::map<std::string, PluginPermissions>;

// "is_enabled" -> "allow-is-enabled" / "deny-is-enabled".
std::string allow_permission_id(std::string_view command);
std::string deny_permission_id(std::string_view command);

// The command key under which a page calls command `command` of catalogue entry `entryKey`:
// "plugin:" + entry key without a leading "core:" + "|" + command.
std::string command_key(std::string_view entryKey, std::string_view command);

PermissionCatalog build_permission_catalog();

}  // namespace lark::config
