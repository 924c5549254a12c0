/*
 * Tests the Linux autostart support in four parts: quoting one argument for a desktop entry's Exec
 * key, building the whole entry text from a name and an argument list, an Autostart object that
 * writes, reads and removes an entry file in a folder, and choosing the default folder from the
 * environment. The folder tests use a fresh temporary root for each test, made in SetUp and
 * removed in TearDown, so each test starts from an empty tree.
 */
#include "facilities/autostart.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fakes/temp_folder.hpp"

namespace lark::facilities {
namespace {

namespace fs = std::filesystem;

// Each case gives the expected Exec form, or nullopt when the argument cannot stay on one line. A
// plain path passes unchanged, and a space forces quotes. A single quote needs no escape, and a
// percent sign is doubled even without quotes. Worked example: one backslash becomes two for the
// quoting, and each of those is doubled again for the string value, so the file holds four (eight
// in the C++ literal).
TEST(DesktopExec, QuotesArgumentsForTheExecKey) {
  struct Case {
    std::string argument;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/opt/Larkspiral.AppImage", "/opt/Larkspiral.AppImage"},
      {"--minimized", "--minimized"},
      {"/home/a b/Lark spiral", "\"/home/a b/Lark spiral\""},
      // Inside quotes `"` `$` `` ` `` `\` take a backslash, which the string value doubles.
      {"/tmp/say \"hi\"", "\"/tmp/say \\\\\"hi\\\\\"\""},
      {"/tmp/$HOME", "\"/tmp/\\\\$HOME\""},
      {"/tmp/back\\slash", "\"/tmp/back\\\\\\\\slash\""},
      {"/tmp/tick`", "\"/tmp/tick\\\\`\""},
      {"/tmp/it's", "\"/tmp/it's\""},
      // A percent sign would start a field code.
      {"/tmp/100%", "/tmp/100%%"},
      {"/tmp/100% sure", "\"/tmp/100%% sure\""},
      {"", "\"\""},
      {"/tmp/line\nbreak", std::nullopt},
      {"/tmp/tab\there", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop_exec_argument(c.argument), c.expected) << c.argument;
  }
}

// The entry must open with its group header. The Exec value quotes each argument and joins them
// with single spaces, so the spaced path is quoted with its percent doubled, while --minimized
// stays bare. A newline in any argument makes the whole entry fail, so the text can never gain a
// second Exec line.
TEST(DesktopExec, EntryRunsTheProgramMinimised) {
  auto text = autostart_desktop_entry("Larkspiral", {"/home/a b/Lark%.AppImage", "--minimized"});
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("[Desktop Entry]\n"));
  EXPECT_NE(text->find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text->find("\nName=Larkspiral\n"), std::string::npos);
  EXPECT_NE(text->find("\nExec=\"/home/a b/Lark%%.AppImage\" --minimized\n"), std::string::npos);
  EXPECT_FALSE(autostart_desktop_entry("Larkspiral", {"/tmp/a\nExec=evil", "--minimized"}));
}

// Fixture that gives each test its own temporary root; TearDown removes the root together with
// everything written under it.
class AutostartFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fakes::make_temp_folder("lark-autostart-");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(AutostartFolder, EnableDisableRoundTrip) {
  // The folder does not exist yet: enabling creates it.
  Autostart autostart(root_ / "config" / "autostart", "com.larkspiral.app", "Larkspiral",
                      {"/opt/my apps/Larkspiral.AppImage", "--minimized"});
  // The entry file is named after the id with a .desktop suffix, directly inside the given folder.
  EXPECT_EQ(autostart.entry_path(), root_ / "config" / "autostart" / "com.larkspiral.app.desktop");
  EXPECT_FALSE(autostart.is_enabled());
  EXPECT_EQ(autostart.disable(), std::nullopt);  // nothing to remove is no failure

  EXPECT_EQ(autostart.enable(), std::nullopt);
  EXPECT_TRUE(autostart.is_enabled());
  // The mask keeps only the permission bits, so special bits do not count; the entry must be
  // exactly 0644.
  EXPECT_EQ(fs::status(autostart.entry_path()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  std::ifstream in(autostart.entry_path());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Exec=\"/opt/my apps/Larkspiral.AppImage\" --minimized\n"),
            std::string::npos);
  EXPECT_EQ(autostart.enable(), std::nullopt);  // again: still one entry, still on
  EXPECT_TRUE(autostart.is_enabled());

  EXPECT_EQ(autostart.disable(), std::nullopt);
  EXPECT_FALSE(autostart.is_enabled());
  // Disabling deletes the file rather than leaving it in a switched-off state.
  EXPECT_FALSE(fs::exists(autostart.entry_path()));
}

// An entry written by hand with either switch-off key must read as disabled. enable must then
// rewrite it so it reads as enabled again. Each pass of the loop overwrites the file with fresh
// text.
TEST_F(AutostartFolder, AnEntrySwitchedOffByTheDesktopCountsAsOff) {
  Autostart autostart(root_, "com.larkspiral.app", "Larkspiral", {"/opt/L", "--minimized"});
  for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    std::ofstream(autostart.entry_path()) << "[Desktop Entry]\nType=Application\nExec=/opt/L\n"
                                          << off << "\n";
    EXPECT_FALSE(autostart.is_enabled()) << off;
    EXPECT_EQ(autostart.enable(), std::nullopt);
    EXPECT_TRUE(autostart.is_enabled()) << off;
  }
}

// The test changes process-wide environment variables and restores them at the end. It remembers
// whether getenv returned null so that an unset XDG_CONFIG_HOME is unset again rather than set to
// empty. An absolute XDG_CONFIG_HOME gives <it>/autostart. A relative one is ignored, and
// HOME/.config/autostart is used instead.
TEST(AutostartFolderDefault, FollowsXdgConfigHome) {
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = saved_config ? saved_config : "";
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_CONFIG_HOME", "/x/conf", 1);
  EXPECT_EQ(default_autostart_folder(), fs::path("/x/conf/autostart"));
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  ::setenv("HOME", "/home/p", 1);
  EXPECT_EQ(default_autostart_folder(), fs::path("/home/p/.config/autostart"));
  ::setenv("HOME", saved_home.c_str(), 1);
  if (saved_config) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace lark::facilities
