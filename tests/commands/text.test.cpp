#include <gtest/gtest.h>

#include "lcu/import/clean_text.hpp"
#include "lcu/import/item_set.hpp"
#include "lcu/import/rune_page.hpp"

namespace lark::lcu {
namespace {

TEST(CleanText, DropsControlsThenTrimsThenCuts) {
  struct Row {
    std::string text;
    std::size_t limit;
    std::string cleaned;
  };
  const std::vector<Row> rows = {
      {"  Ahri  ", 30, "Ahri"},
      {"\t\n \xC2\xA0\xE3\x80\x80", 30, ""},    // White_Space only
      {"\x01\x02\x7F\xC2\x85", 30, ""},         // control characters only
      {"Ah\x07ri", 30, "Ahri"},                 // letters on both sides join
      {" \x01 Ahri \x01 ", 30, "Ahri"},         // blanks behind controls are trimmed too
      {"\x7F \x7F", 30, ""},                    // a blank between controls is no name
      {"\x01 \xC2\x85\xC2\xA0Zed", 30, "Zed"},  // U+0085 is both; it goes either way
      {"Kai'Sa\xC2\x9F", 30, "Kai'Sa"},         // C1 control
      {"\xC3\x89lise", 3, "\xC3\x89li"},        // precomposed É is one character
      {"\xF0\x9F\x90\x89\xF0\x9F\x90\x89x", 2, "\xF0\x9F\x90\x89\xF0\x9F\x90\x89"},  // non-BMP
      {"a\x01\x02\x03"
       "bcd",
       3, "abc"},  // dropped ones do not count
      {"\xE2\x80\x8B"
       "Zed",
       30,
       "\xE2\x80\x8B"
       "Zed"},  // U+200B is no White_Space
  };
  for (const auto& row : rows) EXPECT_EQ(clean_text(row.text, row.limit), row.cleaned) << row.text;
}

TEST(RunePageName, PrefixThenTwentyFiveCharactersTrimmedAtTheEnd) {
  struct Row {
    std::string champion;
    std::string name;  // empty: "empty name"
  };
  const std::vector<Row> rows = {
      {"Ahri", "Larkspiral: Ahri"},
      {"Nunu & Willump", "Larkspiral: Nunu & Willum"},
      {"Twelve chars a tail", "Larkspiral: Twelve chars"},  // the 13th character is a blank
      {"\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89"
       "\xC3\x89\xC3\x89\xC3\x89\xC3\x89",
       "Larkspiral: \xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89"
       "\xC3\x89\xC3\x89\xC3\x89\xC3\x89"},
      {"  Lee\x07Sin ", "Larkspiral: LeeSin"},
      {"   ", ""},
      {"\x01\x1F\x7F", ""},
      {"\x7F \x7F", ""},  // would otherwise leave "Larkspiral:", which no longer counts as ours
      {"\x7F Ahri\x07", "Larkspiral: Ahri"},
  };
  for (const auto& row : rows) {
    auto name = rune_page_name(row.champion);
    if (row.name.empty()) {
      ASSERT_FALSE(name.ok()) << row.champion;
      EXPECT_EQ(name.error(), LcuError::invalid_request("empty name"));
    } else {
      ASSERT_TRUE(name.ok()) << row.champion;
      EXPECT_EQ(name.value(), row.name);
      EXPECT_LE(count_chars(name.value()), 25u);
    }
  }
}

TEST(ItemSetTitle, PrefixAndThirtyCharactersUncut) {
  EXPECT_EQ(item_set_title("Ahri").value(), "LS \xC2\xB7 Ahri");
  const std::string forty(40, 'x');
  EXPECT_EQ(item_set_title(forty).value(), "LS \xC2\xB7 " + std::string(30, 'x'));
  EXPECT_EQ(item_set_title(" \x02 ").error(), LcuError::invalid_request("empty name"));
  EXPECT_EQ(item_set_title("\x7F \x7F").error(), LcuError::invalid_request("empty name"));
  EXPECT_EQ(item_set_title("\x01 Zed \x01").value(), "LS \xC2\xB7 Zed");
}

}  // namespace
}  // namespace lark::lcu
