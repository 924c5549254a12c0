/*
 * Tests the command dispatch that serves the autostart, updater and process facilities: each
 * command is sent with JSON arguments and answered through a callback with an ok flag, a JSON
 * value and an error text. The fixture builds a shared context holding an Autostart on a temporary
 * folder, an Updater with default settings, and restart and exit hooks that only record their
 * calls, so no test restarts or ends the process. Further tests cover the channel-reference
 * reader, the restart command built from a saved argument block, the list of served commands, and
 * atomic file replacement.
 */
#include "facilities/facilities.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "facilities/files.hpp"
#include "facilities/process.hpp"
#include "fakes/temp_folder.hpp"
#include "json/path_text.hpp"

namespace lark::facilities {
namespace {

namespace fs = std::filesystem;

// Turns the callback-style dispatch into a blocking call: the callback fills the promise, and
// get() waits for it. The callback must run exactly once, because a second set_value throws and no
// call at all leaves get() waiting for ever.
FacilityResult call(std::shared_ptr<FacilityContext> context, std::string_view facility,
                    std::string_view command, nlohmann::json args = nlohmann::json::object()) {
  std::promise<FacilityResult> done;
  handle_facility_command(std::move(context), facility, command, args,
                          [&](FacilityResult r) { done.set_value(std::move(r)); });
  return done.get_future().get();
}

class FacilityCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fakes::make_temp_folder("lark-facilities-");
    context_->autostart =
        std::make_shared<Autostart>(folder_, "com.larkspiral.app", "Larkspiral",
                                    std::vector<std::string>{"/opt/L", "--minimized"});
    context_->updater = std::make_shared<Updater>(UpdaterConfig{});
    // The restart hook counts its calls and returns an error text, which makes the restart command
    // come back as failed.
    context_->restart = [this] {
      ++restarts_;
      return std::string("cannot restart: test");
    };
    context_->exit = [this](int code) { exits_.push_back(code); };
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  std::shared_ptr<FacilityContext> context_ = std::make_shared<FacilityContext>();
  int restarts_ = 0;
  std::vector<int> exits_;
};

// is_enabled answers with a JSON boolean, while enable and disable answer with null on success.
TEST_F(FacilityCommands, AutostartAnswersBooleansAndNothing) {
  EXPECT_EQ(call(context_, "autostart", "is_enabled").value, false);
  auto enabled = call(context_, "autostart", "enable");
  EXPECT_TRUE(enabled.ok);
  EXPECT_EQ(enabled.value, nullptr);
  EXPECT_EQ(call(context_, "autostart", "is_enabled").value, true);
  EXPECT_TRUE(call(context_, "autostart", "disable").ok);
  EXPECT_EQ(call(context_, "autostart", "is_enabled").value, false);
}

// Every case must come back with ok false and a non-empty error. download_and_install needs
// onEvent as a channel reference and rid as a non-negative integer naming a known resource; rid 7
// is well formed but unknown. check with a headers object fails here, although check with null
// headers succeeds below. shell is not a served facility.
TEST_F(FacilityCommands, RefusedCalls) {
  struct Case {
    const char* facility;
    const char* command;
    nlohmann::json args;
  };
  const Case cases[] = {
      {"autostart", "toggle", {}},
      {"updater", "download_and_install", {{"onEvent", "__CHANNEL__:1"}}},
      {"updater", "download_and_install", {{"onEvent", "__CHANNEL__:1"}, {"rid", -1}}},
      {"updater", "download_and_install", {{"onEvent", "__CHANNEL__:1"}, {"rid", "1"}}},
      {"updater", "download_and_install", {{"rid", 1}}},
      {"updater", "download_and_install", {{"onEvent", "__CHANNEL__:x"}, {"rid", 1}}},
      {"updater", "download_and_install", {{"onEvent", "__CHANNEL__:1"}, {"rid", 7}}},  // unknown
      {"updater", "install", {{"updateRid", 1}}},
      {"updater", "check", {{"headers", {{"X-Extra", "1"}}}}},
      {"process", "restart", {}},  // the restart hook failed
      {"process", "exit", {{"code", "zero"}}},
      {"resources", "close", {{"rid", 3}}},
      {"shell", "open", {}},
  };
  for (const auto& c : cases) {
    auto result = call(context_, c.facility, c.command, c.args);
    EXPECT_FALSE(result.ok) << c.facility << "|" << c.command << " " << c.args.dump();
    EXPECT_FALSE(result.error.empty());
  }
  // Only the restart case reaches the restart hook, and the exit code given as text never reaches
  // the exit hook.
  EXPECT_EQ(restarts_, 1);
  EXPECT_TRUE(exits_.empty());
}

// When there is nothing to update, check succeeds with a null value instead of an error.
TEST_F(FacilityCommands, CheckWithoutAnOwnInstallAnswersNull) {
  auto result = call(context_, "updater", "check", {{"headers", nullptr}});
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.value, nullptr);
}

// A missing code argument means 0, so the two calls record 3 and then 0.
TEST_F(FacilityCommands, ExitPassesItsCode) {
  EXPECT_TRUE(call(context_, "process", "exit", {{"code", 3}}).ok);
  EXPECT_TRUE(call(context_, "process", "exit").ok);
  EXPECT_EQ(exits_, (std::vector<int>{3, 0}));
}

// Only the __CHANNEL__: prefix followed by decimal digits is read. A 19-digit number parses, but a
// 20-digit one is refused even though it still fits in 64 bits. An empty number, a sign, another
// prefix or a non-string JSON value all give nullopt.
TEST(ChannelReference, Table) {
  EXPECT_EQ(read_channel_reference("__CHANNEL__:0"), 0u);
  EXPECT_EQ(read_channel_reference("__CHANNEL__:18446744073709551615"), std::nullopt);  // 20 digits
  EXPECT_EQ(read_channel_reference("__CHANNEL__:1234567890123456789"), 1234567890123456789u);
  for (nlohmann::json bad : {nlohmann::json("__CHANNEL__:"), nlohmann::json("__CHANNEL__:-1"),
                             nlohmann::json("CHANNEL:1"), nlohmann::json(1)}) {
    EXPECT_EQ(read_channel_reference(bad), std::nullopt) << bad.dump();
  }
}

TEST(RestartCommand, KeepsTheArgumentsAndRunsTheResolvedProgram) {
  // A length of 26 stops right after "a b", so this block has no final NUL, while the block below
  // ends with one; both split the same way.
  const std::string cmdline("larkspiral\0--minimized\0a b\0", 26);
  // The block is NUL-separated. argv keeps every argument as written, including the first one,
  // while program is the resolved path. An empty block falls back to argv holding only the
  // resolved path.
  auto command = restart_command(cmdline, "/home/p/.local/bin/larkspiral");
  EXPECT_EQ(command.program, "/home/p/.local/bin/larkspiral");
  EXPECT_EQ(command.argv, (std::vector<std::string>{"larkspiral", "--minimized", "a b"}));
  auto empty = restart_command("", "/home/p/.local/bin/larkspiral");
  EXPECT_EQ(empty.argv, std::vector<std::string>{"/home/p/.local/bin/larkspiral"});
  // An empty argument in the middle is kept.
  auto blanks = restart_command(std::string("p\0\0x\0", 5), "/p");
  EXPECT_EQ(blanks.argv, (std::vector<std::string>{"p", "", "x"}));
}

// Every declared command reaches a handler of its own: none answers "not found", even with no
// facility behind it.
TEST(ServedCommands, EachDeclaredCommandHasAHandler) {
  // A bare context has no autostart or updater, only hooks that do nothing. Each handler must
  // therefore answer with its own error instead of falling through to "not found".
  auto bare = std::make_shared<FacilityContext>();
  bare->restart = [] { return std::string("no restart here"); };
  bare->exit = [](int) {};
  for (const auto& served : served_facility_commands()) {
    SCOPED_TRACE(std::string(served.facility) + "|" + std::string(served.command));
    EXPECT_TRUE(handles_facility(served.facility));
    auto result = call(bare, served.facility, served.command);
    EXPECT_EQ(result.error.find("not found"), std::string::npos) << result.error;
  }
  // A command the updater does not declare fails, and shell is not reported as a served facility.
  EXPECT_FALSE(call(bare, "updater", "uninstall").ok);
  EXPECT_FALSE(handles_facility("shell"));
}

// Each write replaces the whole file. After each of the two writes, the folder holds exactly one
// entry, so no temporary file is left beside the target. Reading back in binary mode must return
// the bytes unchanged.
TEST(AtomicReplace, WritesTheExactBytesAndLeavesNoTemporaryFile) {
  // A folder name outside ASCII, and bytes that a text-mode writer would change.
  const fs::path folder = fakes::make_temp_folder("lark-replace-") / json::path_from_utf8("Téléchargements 下载");
  fs::create_directories(folder);
  const auto target = folder / "app";
  for (const std::string& bytes : {std::string("old\n"), std::string("new\r\n\n\x00\x1a end", 13)}) {
    auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(replace_file_atomically(target, span), std::nullopt);
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
  // A folder that does not exist: an error, nothing written.
  const std::string bytes = "x";
  auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // A missing parent folder makes the call return an error text instead of creating the folders.
  EXPECT_NE(replace_file_atomically(folder / "missing" / "app", span), std::nullopt);
  // Removes the whole temporary root, one level above the non-ASCII folder.
  fs::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace lark::facilities
