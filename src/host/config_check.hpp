#pragma once
// The configuration's page-call check as the bridge uses it: the command authority behind its one
// lock, this launch's invoke key, and the facilities this host actually serves.
#include <memory>
#include <mutex>
#include <string>

#include "config/permissions/access.hpp"
#include "host/bridge.hpp"

namespace lark::host {

struct GuardedAuthority {
  std::mutex mutex;
  config::CommandAuthority authority;
};

// What this host serves, from the declarations of the code that serves it: the dispatch's own
// commands, the bridge's event facility and the facilities' command table. The page-call check
// consults exactly this table. Of the twelve granted facility commands every one is served; the
// served `process|exit` and `resources|close` are not granted, so the check refuses them with
// "Command ... not allowed by ACL" (the interface never calls them).
config::HostCommands served_host_commands();

PageCallCheck config_page_call_check(std::shared_ptr<GuardedAuthority> authority,
                                     std::string invoke_key);

}  // namespace lark::host
