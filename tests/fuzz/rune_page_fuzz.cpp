// The rune-page import's readers and rules: the page's request, the client's page list and
// inventory, the page name and the choice of where the page goes.
// Input: request JSON NUL page list JSON NUL inventory JSON.
//  - a name is the prefix and at most 25 characters of valid UTF-8 without controls, and the
//    champion's part does not begin with a blank;
//  - a page to replace or confirm is one of the client's editable pages;
//  - the body sent to the client is valid JSON that names the page.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "lcu/import/clean_text.hpp"
#include "lcu/import/rune_page.hpp"

using namespace lark;

namespace {

bool is_editable_id(const std::vector<lcu::PerkPage>& pages, std::int64_t id) {
  for (const auto& p : lcu::editable_rune_pages(pages)) {
    if (p.id == id) return true;
  }
  return false;
}

// The champion's part of a name starts with a character that cleaning keeps: no blank runs into
// the prefix.
bool begins_visibly(const std::string& rest) {
  const std::string first = lcu::keep_chars(rest, 1);
  return !first.empty() && lcu::clean_text(first, 1) == first;
}

void check_clean(const std::string& text, std::size_t limit) {
  FUZZ_CHECK(json::is_valid_utf8(text));
  FUZZ_CHECK(lcu::count_chars(text) <= limit);
  for (unsigned char c : text) FUZZ_CHECK(c >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::split_parts(fuzz::as_text(data, size), 3);
  auto request_value = json::parse(parts[0]);
  auto pages_value = json::parse(parts[1]);
  auto inventory_value = json::parse(parts[2]);

  if (json::is_valid_utf8(parts[0])) check_clean(lcu::clean_text(parts[0], 25), 25);

  std::optional<lcu::RunePageRequest> request;
  if (request_value) request = lcu::read_rune_page_request(*request_value);
  std::string name = "Larkspiral: Ahri";
  if (request) {
    auto problem = lcu::check_rune_page_request(*request);
    if (!problem) {
      FUZZ_CHECK(request->perkIds.size() == 9);
      FUZZ_CHECK(request->primaryStyleId > 0 && request->subStyleId > 0 &&
                 request->primaryStyleId != request->subStyleId);
    }
    auto named = lcu::rune_page_name(request->championName);
    if (named) {
      name = *named;
      check_clean(name, lcu::RUNE_PAGE_NAME_LIMIT);
      FUZZ_CHECK(name.starts_with(lcu::RUNE_PAGE_PREFIX));
      FUZZ_CHECK(name.size() > lcu::RUNE_PAGE_PREFIX.size());
      FUZZ_CHECK(begins_visibly(name.substr(lcu::RUNE_PAGE_PREFIX.size())));
    } else {
      FUZZ_CHECK(named.error().kind == lcu::LcuErrorKind::InvalidRequest);
    }
    const json::Value body = lcu::rune_page_body(*request, name);
    auto again = json::parse(json::to_text(body));
    FUZZ_CHECK(again.has_value());
    FUZZ_SAME(body, *again);
    FUZZ_CHECK(body.contains("name") && body["name"] == name);
  }

  std::optional<std::vector<lcu::PerkPage>> pages;
  if (pages_value) pages = lcu::read_perk_pages(*pages_value);
  std::optional<lcu::PerkInventory> inventory;
  if (inventory_value) inventory = lcu::read_perk_inventory(*inventory_value);
  if (pages) {
    const auto owned = inventory ? inventory->ownedPageCount : 2;
    const auto replace = request ? request->replacePageId : std::nullopt;
    auto slot = lcu::choose_rune_page_slot(*pages, owned, name, replace);
    if (slot) {
      if (const auto* r = std::get_if<lcu::ReplacePage>(&*slot)) {
        FUZZ_CHECK(is_editable_id(*pages, r->id));
      }
      if (const auto* c = std::get_if<lcu::ConfirmPage>(&*slot)) {
        FUZZ_CHECK(is_editable_id(*pages, c->pageId));
      }
    }
    if (const auto* oldest = lcu::oldest_rune_page(*pages)) {
      for (const auto& p : *pages) {
        FUZZ_CHECK(oldest->lastModified < p.lastModified ||
                   (oldest->lastModified == p.lastModified && oldest->id <= p.id));
      }
    }
  }
  return 0;
}
