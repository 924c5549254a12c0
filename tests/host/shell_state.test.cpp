/*
 * Checks three small pieces of window-shell logic against fixed inputs: whether an argument list
 * asks for a minimized start, how a tray label is cut to a character count, and which action a
 * close request picks. RecordingLabels keeps the two texts that apply_tray_labels hands to its
 * setters, so the cutting can be checked from outside.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/shell_state.hpp"

using namespace lark::host;

// A case expects true only when some element equals --minimized byte for byte. Case, a single
// dash, a value suffix, a trailing space, a shorter word and an embedded NUL all fail, and a
// repeated flag is still true.
TEST(LaunchedMinimized, MatchesOnlyTheExactArgument) {
  struct Case {
    std::vector<std::string> args;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{"/usr/bin/larkspiral"}, false},
      {{"/usr/bin/larkspiral", "--minimized"}, true},
      {{"--minimized"}, true},  // the program's own path is looked at too
      {{"larkspiral", "--MINIMIZED"}, false},
      {{"larkspiral", "-minimized"}, false},
      {{"larkspiral", "--minimized=1"}, false},
      {{"larkspiral", "--minimized "}, false},
      {{"larkspiral", "--minimize"}, false},
      {{"larkspiral", "--minimized", "--minimized"}, true},
      {{"larkspiral", std::string("--minimized\0", 12)}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launched_minimized(c.args), c.expected) << c.args.back();
  }
}

// The limit counts UTF-8 characters, not bytes. A 41-byte ASCII text loses its last byte, but 41
// two-byte letters keep 80 bytes, so a cut never splits a sequence.
TEST(TrayLabels, CutCountsCharactersNotBytes) {
  const std::string forty(40, 'a');
  EXPECT_EQ(cut_to_chars(forty + "b", 40), forty);
  EXPECT_EQ(cut_to_chars(forty, 40), forty);
  EXPECT_EQ(cut_to_chars("", 40), "");
  // 41 two-byte letters keep 40 letters (80 bytes).
  std::string accented;
  for (int i = 0; i < 41; ++i) accented += "\xC3\xB1";  // ñ
  EXPECT_EQ(cut_to_chars(accented, 40), accented.substr(0, 80));
  // A character outside the Basic Multilingual Plane counts as one.
  std::string astral = std::string(39, 'x') + "\xF0\x9F\x8E\xAE" + "yz";  // 🎮
  // 39 ASCII letters plus one four-byte character make 40 characters (43 bytes), so only yz is
  // dropped.
  EXPECT_EQ(cut_to_chars(astral, 40), std::string(39, 'x') + "\xF0\x9F\x8E\xAE");
  // No cleaning: tabs and line breaks stay.
  EXPECT_EQ(cut_to_chars("Show\tme\nnow", 40), "Show\tme\nnow");
}

struct RecordingLabels : TrayLabels {
  std::string show, quit;
  void set_show_text(const std::string& t) override { show = t; }
  void set_quit_text(const std::string& t) override { quit = t; }
};

// Both setters receive cut text: a 45-character show text arrives as 40 characters, and an empty
// quit text arrives unchanged.
TEST(TrayLabels, ApplyCutsBothTexts) {
  RecordingLabels labels;
  apply_tray_labels(labels, std::string(45, 's'), "");
  EXPECT_EQ(labels.show, std::string(40, 's'));
  EXPECT_EQ(labels.quit, "");
}

// The second argument tells whether a tray host exists. A null flag or a flag that is off always
// closes. An on flag hides when a tray host exists and iconifies when it does not.
TEST(CloseHandler, FollowsTheFlagOffOnOff) {
  EXPECT_EQ(handle_close_request(nullptr, true), CloseAction::close);
  CloseToTray flag;
  EXPECT_EQ(handle_close_request(&flag, true), CloseAction::close);
  flag.on = true;
  EXPECT_EQ(handle_close_request(&flag, true), CloseAction::hide);
  // Without a tray host a hidden window could never come back: minimise instead.
  EXPECT_EQ(handle_close_request(&flag, false), CloseAction::iconify);
  flag.on = false;
  EXPECT_EQ(handle_close_request(&flag, true), CloseAction::close);
  EXPECT_EQ(handle_close_request(&flag, false), CloseAction::close);
}
