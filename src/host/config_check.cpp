/*
 * Adapts the configuration's page-call check to the bridge's PageCallCheck. The served commands
 * (the dispatch's own command names, the bridge's event commands and the facilities' commands) are
 * gathered once when the check is made and shared by the returned closure. On each call the
 * closure locks the authority only around check_page_call, then maps each outcome alternative onto
 * a CheckOutcome kind with its facility, command or text.
 */
#include "host/config_check.hpp"

#include <variant>

#include "facilities/facilities.hpp"
#include "host/dispatch.hpp"

namespace lark::host {

config::HostCommands served_host_commands() {
  config::HostCommands host;
  // Own commands are the dispatch's command names; facilities are keyed by name, with "event"
  // filled from the bridge's own event commands.
  for (auto name : command_names()) host.own.emplace(name);
  for (auto name : kEventCommands) host.facilities["event"].emplace(name);
  for (const auto& served : facilities::served_facility_commands()) {
    host.facilities[std::string(served.facility)].emplace(served.command);
  }
  return host;
}

PageCallCheck config_page_call_check(std::shared_ptr<GuardedAuthority> authority,
                                     std::string invoke_key) {
  auto host = std::make_shared<const config::HostCommands>(served_host_commands());
  return [authority = std::move(authority), key = std::move(invoke_key), host](
             std::string_view cmd, std::string_view received_key, std::string_view page_url,
             std::string_view window_label) {
    config::PageCall call{cmd, received_key, page_url, window_label, window_label};
    config::PageCallOutcome outcome;
    {
      // Held only for the check itself, never while a command runs.
      std::lock_guard lock(authority->mutex);
      outcome = config::check_page_call(authority->authority, key, *host, call);
    }
    CheckOutcome out;
    if (auto* own = std::get_if<config::RunOwnCommand>(&outcome)) {
      out.kind = CheckOutcome::Kind::run_own;
      out.command = own->name;
    } else if (auto* builtin = std::get_if<config::RunFacilityCommand>(&outcome)) {
      out.kind = CheckOutcome::Kind::run_builtin;
      out.facility = builtin->facility;
      out.command = builtin->command;
    } else if (auto* refuse = std::get_if<config::RefuseCall>(&outcome)) {
      out.kind = CheckOutcome::Kind::refuse;
      out.text = refuse->message;
    } else if (auto* drop = std::get_if<config::DropCall>(&outcome)) {
      out.kind = CheckOutcome::Kind::drop;
      out.text = drop->errorLine;
    }
    return out;
  };
}

}  // namespace lark::host
