/*
 * Tests choose_rune_page_slot together with the strict readers for the rune page request, the
 * pages listing and the inventory. choose_rune_page_slot turns the listed pages, the owned count,
 * the page name and an optional confirmed id into ReplacePage, CreatePage, ConfirmPage or an
 * error. The rows fix the rule order: an editable page with exactly the name is replaced first.
 * Otherwise a page is created when the owned count exceeds the number of editable pages, then the
 * oldest editable page with the exact "Larkspiral: " prefix is replaced. After that a confirmed id
 * is used, and as a last step the oldest editable page is offered for confirmation.
 */
#include <gtest/gtest.h>

#include "lcu/import/rune_page.hpp"

namespace lark::lcu {
namespace {

const std::string kName = "Larkspiral: Ahri";

// Pages default to deletable with lastModified 0.
PerkPage page(std::int64_t id, std::string name, bool deletable = true, std::int64_t modified = 0) {
  return PerkPage{id, std::move(name), deletable, modified};
}

TEST(ChooseRunePageSlot, FirstRuleThatAppliesDecides) {
  struct Row {
    const char* what;
    std::vector<PerkPage> pages;
    std::int64_t owned;
    std::optional<std::int64_t> replace_id;
    LcuResult<RunePageSlot> expected;
  };
  const auto invalid = LcuError::invalid_request("the page to replace no longer exists");
  const auto none = LcuError::client("no rune page can be created");
  // The oldest prefixed page goes by lastModified, then the smaller id, then listing order. A
  // confirmed id must name a listed, deletable page, or the result is "no longer exists". With no
  // free slot and nothing to replace or offer, the result is "no rune page can be created".
  const std::vector<Row> rows = {
      {"same name wins over a free slot",
       {page(1, "Mine"), page(2, kName)},
       10,
       std::nullopt,
       RunePageSlot(ReplacePage{2})},
      {"same name is case-sensitive",
       {page(1, "larkspiral: Ahri")},
       10,
       std::nullopt,
       RunePageSlot(CreatePage{})},
      {"same name but not deletable is ignored",
       {page(1, kName, false)},
       2,
       std::nullopt,
       RunePageSlot(CreatePage{})},
      {"first editable page of the name",
       {page(3, kName), page(2, kName)},
       0,
       std::nullopt,
       RunePageSlot(ReplacePage{3})},
      {"free slot", {page(1, "Mine"), page(2, "Other", false)}, 2, 2, RunePageSlot(CreatePage{})},
      {"owned count 0 never creates", {}, 0, std::nullopt, none},
      {"owned count -1 never creates", {}, -1, std::nullopt, none},
      {"owned count -1 with a replace id", {}, -1, 7, invalid},
      {"oldest prefixed page by lastModified",
       {page(1, "Mine", true, 1), page(5, "Larkspiral: Zed", true, 9),
        page(4, "Larkspiral: Lux", true, 3)},
       3,
       std::nullopt,
       RunePageSlot(ReplacePage{4})},
      {"prefixed tie on lastModified: smaller id",
       {page(9, "Larkspiral: Zed", true, 3), page(4, "Larkspiral: Lux", true, 3)},
       2,
       std::nullopt,
       RunePageSlot(ReplacePage{4})},
      {"prefixed tie on both: listed first",
       {page(9, "Larkspiral: Zed", true, 3), page(9, "Larkspiral: Lux", true, 3)},
       2,
       std::nullopt,
       RunePageSlot(ReplacePage{9})},
      {"a replace id is ignored while a prefixed page exists",
       {page(1, "Mine"), page(2, "Larkspiral: Zed")},
       2,
       1,
       RunePageSlot(ReplacePage{2})},
      {"the prefix is exact bytes",
       {page(1, "Larkspiral:Zed"), page(2, "Larkspiral")},
       2,
       std::nullopt,
       RunePageSlot(ConfirmPage{1, "Larkspiral:Zed"})},
      {"confirmed page", {page(1, "Mine"), page(2, "Other")}, 2, 2, RunePageSlot(ReplacePage{2})},
      {"confirmed page not deletable", {page(1, "Mine"), page(2, "Other", false)}, 1, 2, invalid},
      {"confirmed page gone", {page(1, "Mine")}, 1, 8, invalid},
      {"ask about the oldest editable page",
       {page(1, "Mine", true, 5), page(2, "Other", true, 2), page(3, "Fixed", false, 0)},
       2,
       std::nullopt,
       RunePageSlot(ConfirmPage{2, "Other"})},
      {"a negative id is chosen like any other",
       {page(-4, "Larkspiral: Zed"), page(1, "Mine")},
       2,
       std::nullopt,
       RunePageSlot(ReplacePage{-4})},
      {"no editable page at all", {page(1, "Fixed", false)}, 0, std::nullopt, none},
  };
  for (const auto& row : rows) {
    auto slot = choose_rune_page_slot(row.pages, row.owned, kName, row.replace_id);
    ASSERT_EQ(slot.ok(), row.expected.ok()) << row.what;
    if (slot.ok()) {
      EXPECT_EQ(slot.value(), row.expected.value()) << row.what;
    } else {
      EXPECT_EQ(slot.error(), row.expected.error()) << row.what;
    }
  }
}

TEST(RunePageReaders, FollowTheStrictRecordRules) {
  using json::Value;
  // The object form ignores unknown keys and leaves replacePageId empty when absent.
  const auto request = read_rune_page_request(Value::parse(
      R"({"championName":"Ahri","primaryStyleId":8100,"subStyleId":8300,"perkIds":[1,2],"x":0})"));
  ASSERT_TRUE(request);
  EXPECT_FALSE(request->replacePageId);
  // The array form has five members, and a null fifth member means no replace id.
  EXPECT_EQ(read_rune_page_request(Value::parse(R"(["Ahri",1,2,[3],null])"))->replacePageId,
            std::nullopt);
  EXPECT_EQ(read_rune_page_request(Value::parse(R"(["Ahri",1,2,[3],7])"))->replacePageId, 7);
  // A missing perkIds, a fractional or exponent-form number, a null name, too few or too many
  // array members, or a bare string all fail.
  for (const char* bad :
       {R"({"championName":"Ahri","primaryStyleId":1,"subStyleId":2})",
        R"({"championName":"Ahri","primaryStyleId":1.0,"subStyleId":2,"perkIds":[]})",
        R"({"championName":null,"primaryStyleId":1,"subStyleId":2,"perkIds":[]})",
        R"({"championName":"A","primaryStyleId":1,"subStyleId":2,"perkIds":[1e0]})",
        R"(["Ahri",1,2])", R"(["Ahri",1,2,[3],7,8])", R"("Ahri")"}) {
    EXPECT_FALSE(read_rune_page_request(Value::parse(bad))) << bad;
  }

  // isDeletable and lastModified may be left out of a page object, where they read as false and 0;
  // the array form gives them by position. One page without a name fails the whole listing.
  const auto pages = read_perk_pages(Value::parse(R"([{"id":1,"name":"A"},[2,"B",true,5]])"));
  ASSERT_TRUE(pages);
  EXPECT_FALSE((*pages)[0].isDeletable);
  EXPECT_EQ((*pages)[0].lastModified, 0);
  EXPECT_TRUE((*pages)[1].isDeletable);
  EXPECT_FALSE(read_perk_pages(Value::parse(R"([{"id":1,"name":"A"},{"id":2}])")));
  EXPECT_FALSE(read_perk_pages(Value::parse(R"({"id":1,"name":"A"})")));
  // The inventory reads from an array of exactly one member; two members or null fail.
  EXPECT_EQ(read_perk_inventory(Value::parse(R"([3])"))->ownedPageCount, 3);
  EXPECT_FALSE(read_perk_inventory(Value::parse(R"([3,4])")));
  EXPECT_FALSE(read_perk_inventory(Value::parse("null")));
}

}  // namespace
}  // namespace lark::lcu
