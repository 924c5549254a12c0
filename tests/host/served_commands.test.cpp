// The table the page-call check consults is the one the host's code serves: every granted command
// reaches its handler, and the commands the interface's bindings know but that are not granted are
// refused for that reason.
#include <gtest/gtest.h>

#include <variant>

#include "config/permissions/access.hpp"
#include "host/config_check.hpp"
#include "host/dispatch.hpp"

namespace lark::host {
namespace {

constexpr std::string_view kKey = "k";
const std::string kPage = std::string(host::kOwnOrigin) + "/index.html";

config::PageCallOutcome check(std::string_view command) {
  static const auto authority = config::build_command_authority(config::build_permission_catalog(),
                                                                config::build_access_table());
  static const auto served = served_host_commands();
  return config::check_page_call(authority, kKey, served, {command, kKey, kPage, "main", "main"});
}

TEST(ServedCommands, EveryGrantedCommandRuns) {
  const auto table = config::build_access_table();
  ASSERT_EQ(table.allowedCommands.size(), 12u);
  for (const auto& [key, grants] : table.allowedCommands) {
    SCOPED_TRACE(key);
    const auto outcome = check(key);
    const auto* run = std::get_if<config::RunFacilityCommand>(&outcome);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ("plugin:" + run->facility + "|" + run->command, key);
  }
  for (auto name : command_names()) {
    EXPECT_TRUE(std::holds_alternative<config::RunOwnCommand>(check(name))) << name;
  }
}

TEST(ServedCommands, ServedButNotGrantedIsRefusedByTheGrants) {
  for (std::string_view command : {"plugin:process|exit", "plugin:resources|close"}) {
    const auto outcome = check(command);
    const auto* refused = std::get_if<config::RefuseCall>(&outcome);
    ASSERT_NE(refused, nullptr) << command;
    EXPECT_EQ(refused->message, "Command " + std::string(command) + " not allowed by ACL");
  }
}

}  // namespace
}  // namespace lark::host
