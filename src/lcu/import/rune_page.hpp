#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.hpp"
#include "lcu/error.hpp"

namespace lark::lcu {

inline constexpr std::string_view RUNE_PAGE_PREFIX = "Larkspiral: ";
inline constexpr std::size_t RUNE_PAGE_NAME_LIMIT = 25;

// The argument of `lcu_import_runes`: the rune page on screen.
struct RunePageRequest {
  std::string championName;
  std::int64_t primaryStyleId = 0;
  std::int64_t subStyleId = 0;
  std::vector<std::int64_t> perkIds;          // any length is read; the import demands nine
  std::optional<std::int64_t> replacePageId;  // absent and null both mean none
};

// One rune page as the client lists it.
struct PerkPage {
  std::int64_t id = 0;
  std::string name;
  bool isDeletable = false;
  std::int64_t lastModified = 0;
};

struct PerkInventory {
  std::int64_t ownedPageCount = 0;
};

// Readers by the strict record rules (object form or array form in the order of the fields).
std::optional<RunePageRequest> read_rune_page_request(const json::Value& v);
bool read_perk_page(const json::Value& v, PerkPage& out);
// Every element must read, or the whole answer is unreadable.
std::optional<std::vector<PerkPage>> read_perk_pages(const json::Value& v);
std::optional<PerkInventory> read_perk_inventory(const json::Value& v);

// "Larkspiral: " and the cleaned champion name, cut to 25 characters and trimmed at the end;
// `InvalidRequest` "empty name" when nothing is left of the champion name.
LcuResult<std::string> rune_page_name(std::string_view champion_name);

// The pages that may be counted, replaced or offered: "isDeletable", in the client's order.
std::vector<PerkPage> editable_rune_pages(const std::vector<PerkPage>& pages);
// The editable pages that an earlier import named (their name begins with the prefix's bytes).
std::vector<PerkPage> prefixed_rune_pages(const std::vector<PerkPage>& editable);
// The smallest "lastModified", then the smallest id; among equals the one listed first.
const PerkPage* oldest_rune_page(const std::vector<PerkPage>& pages);

struct ReplacePage {
  std::int64_t id = 0;
  friend bool operator==(const ReplacePage&, const ReplacePage&) = default;
};
struct CreatePage {
  friend bool operator==(const CreatePage&, const CreatePage&) = default;
};
struct ConfirmPage {
  std::int64_t pageId = 0;
  std::string pageName;
  friend bool operator==(const ConfirmPage&, const ConfirmPage&) = default;
};
using RunePageSlot = std::variant<ReplacePage, CreatePage, ConfirmPage>;

// Where the new page goes; the first rule that applies decides: a page of the same name, a free
// slot, the oldest earlier import, the page the player confirmed, a question, else a failure.
LcuResult<RunePageSlot> choose_rune_page_slot(const std::vector<PerkPage>& pages,
                                              std::int64_t owned_page_count,
                                              std::string_view page_name,
                                              std::optional<std::int64_t> replace_page_id);

// The page sent to the client: five keys, written in byte order.
json::Value rune_page_body(const RunePageRequest& request, std::string_view page_name);

// Checks the runes and trees of a request (nine ids of at least 1; two positive, different trees).
std::optional<LcuError> check_rune_page_request(const RunePageRequest& request);

}  // namespace lark::lcu
