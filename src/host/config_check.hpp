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

// The built-in facilities that this host handles itself.
config::HostCommands served_host_commands();

PageCallCheck config_page_call_check(std::shared_ptr<GuardedAuthority> authority,
                                     std::string invoke_key);

}  // namespace lark::host
