/*
 * Reads the rune-page request and the client's page list and inventory, builds the page name,
 * decides where the new page goes and builds the body that is sent. choose_rune_page_slot works
 * only on the deletable pages, through editable_rune_pages, prefixed_rune_pages and
 * oldest_rune_page. The readers accept any number of rune ids, so check_rune_page_request is what
 * enforces nine runes and two distinct trees.
 */
#include "lcu/import/rune_page.hpp"

#include "lcu/import/clean_text.hpp"

namespace lark::lcu {

std::optional<RunePageRequest> read_rune_page_request(const json::Value& v) {
  RunePageRequest r;
  json::RecordReader reader(v, 5);
  reader.required(0, "championName", r.championName, json::read_string)
      .required(1, "primaryStyleId", r.primaryStyleId, json::read_int)
      .required(2, "subStyleId", r.subStyleId, json::read_int)
      .required(3, "perkIds", r.perkIds, json::read_int_list)
      .nullable(4, "replacePageId", r.replacePageId, json::read_int);
  if (!reader.ok()) return std::nullopt;
  return r;
}

bool read_perk_page(const json::Value& v, PerkPage& out) {
  PerkPage page;
  // "isDeletable" and "lastModified" are optional: a page without the first is never editable, and
  // one without the second sorts as modified at time 0.
  json::RecordReader reader(v, 4);
  reader.required(0, "id", page.id, json::read_int)
      .required(1, "name", page.name, json::read_string)
      .optional(2, "isDeletable", page.isDeletable, json::read_bool)
      .optional(3, "lastModified", page.lastModified, json::read_int);
  return reader.finish(page, out);
}

std::optional<std::vector<PerkPage>> read_perk_pages(const json::Value& v) {
  std::vector<PerkPage> pages;
  if (!json::read_list(v, pages, read_perk_page)) return std::nullopt;
  return pages;
}

std::optional<PerkInventory> read_perk_inventory(const json::Value& v) {
  PerkInventory inventory;
  json::RecordReader reader(v, 1);
  reader.required(0, "ownedPageCount", inventory.ownedPageCount, json::read_int);
  if (!reader.ok()) return std::nullopt;
  return inventory;
}

LcuResult<std::string> rune_page_name(std::string_view champion_name) {
  std::string cleaned = clean_text(champion_name, 30);
  if (cleaned.empty()) return LcuError::invalid_request("empty name");
  // The prefix is 12 characters, so at most 13 characters of the cleaned name survive the cut to
  // 25: "Nunu & Willump" becomes "Larkspiral: Nunu & Willum".
  std::string name(RUNE_PAGE_PREFIX);
  name += cleaned;
  return trim_white_space_end(keep_chars(name, RUNE_PAGE_NAME_LIMIT));
}

std::vector<PerkPage> editable_rune_pages(const std::vector<PerkPage>& pages) {
  std::vector<PerkPage> editable;
  for (const auto& page : pages) {
    // Pages are copied in the client's order, which oldest_rune_page relies on for ties.
    if (page.isDeletable) editable.push_back(page);
  }
  return editable;
}

std::vector<PerkPage> prefixed_rune_pages(const std::vector<PerkPage>& editable) {
  std::vector<PerkPage> prefixed;
  for (const auto& page : editable) {
    if (std::string_view(page.name).starts_with(RUNE_PAGE_PREFIX)) prefixed.push_back(page);
  }
  return prefixed;
}

// The result points into the vector passed in, so that vector must outlive its use; an empty
// vector gives null.
const PerkPage* oldest_rune_page(const std::vector<PerkPage>& pages) {
  const PerkPage* oldest = nullptr;
  for (const auto& page : pages) {
    // Only a strictly older page displaces the current choice, so the first listed wins ties.
    if (oldest == nullptr || page.lastModified < oldest->lastModified ||
        (page.lastModified == oldest->lastModified && page.id < oldest->id)) {
      oldest = &page;
    }
  }
  return oldest;
}

LcuResult<RunePageSlot> choose_rune_page_slot(const std::vector<PerkPage>& pages,
                                              std::int64_t owned_page_count,
                                              std::string_view page_name,
                                              std::optional<std::int64_t> replace_page_id) {
  const auto editable = editable_rune_pages(pages);
  for (const auto& page : editable) {
    // A page already carrying the new name is reused first, even when a free slot exists.
    if (page.name == page_name) return RunePageSlot(ReplacePage{page.id});
  }
  // Signed: a count of zero or below never creates.
  if (static_cast<std::int64_t>(editable.size()) < owned_page_count) {
    return RunePageSlot(CreatePage{});
  }
  const auto prefixed = prefixed_rune_pages(editable);
  // The pointer into the local list is read at once, while that list still exists.
  if (const PerkPage* own = oldest_rune_page(prefixed)) return RunePageSlot(ReplacePage{own->id});
  // The player's chosen page is used only when no earlier import exists, and only if it is still
  // editable.
  if (replace_page_id) {
    for (const auto& page : editable) {
      if (page.id == *replace_page_id) return RunePageSlot(ReplacePage{page.id});
    }
    return LcuError::invalid_request("the page to replace no longer exists");
  }
  if (const PerkPage* oldest = oldest_rune_page(editable)) {
    // With no earlier import and no choice, the oldest editable page is offered back to the player
    // to confirm.
    return RunePageSlot(ConfirmPage{oldest->id, oldest->name});
  }
  // Reached only when there is no editable page at all.
  return LcuError::client("no rune page can be created");
}

json::Value rune_page_body(const RunePageRequest& request, std::string_view page_name) {
  json::Value body = json::Value::object();
  body["current"] = true;
  body["name"] = std::string(page_name);
  body["primaryStyleId"] = request.primaryStyleId;
  body["selectedPerkIds"] = request.perkIds;
  body["subStyleId"] = request.subStyleId;
  return body;
}

std::optional<LcuError> check_rune_page_request(const RunePageRequest& request) {
  // Exactly nine ids, every one at least 1; eight runes, or a 0 among nine, fail.
  bool runes_ok = request.perkIds.size() == 9;
  for (std::int64_t id : request.perkIds) runes_ok = runes_ok && id >= 1;
  if (!runes_ok) return LcuError::invalid_request("a rune page has 9 runes");
  // Both trees must be positive and different.
  if (request.primaryStyleId <= 0 || request.subStyleId <= 0 ||
      request.primaryStyleId == request.subStyleId) {
    return LcuError::invalid_request("invalid rune trees");
  }
  return std::nullopt;
}

}  // namespace lark::lcu
