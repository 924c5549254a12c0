// The item-set import's readers and the merge into the client's document.
// Input: request JSON NUL the client's item-set document NUL current summoner JSON.
//  - the merged document keeps every set that is not an earlier import of the champion, in
//    order, and ends with the new set; no earlier import of the champion is left;
//  - the merged document written and read again is the same value.
#include <chrono>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "lcu/import/clean_text.hpp"
#include "lcu/import/item_set.hpp"

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::split_parts(fuzz::as_text(data, size), 3);
  auto request_value = json::parse(parts[0]);
  auto document = json::parse(parts[1]);
  auto summoner = json::parse(parts[2]);
  if (summoner) (void)lcu::read_current_summoner_id(*summoner);

  std::optional<lcu::ItemSetRequest> request;
  if (request_value) request = lcu::read_item_set_request(*request_value);
  lcu::ItemSetRequest fallback{21, "Miss Fortune", {{"Start", {1055, 2003}}}};
  const lcu::ItemSetRequest& used = request ? *request : fallback;

  auto title = lcu::item_set_title(used.championName);
  if (!title) {
    FUZZ_CHECK(title.error().kind == lcu::LcuErrorKind::InvalidRequest);
    return 0;
  }
  FUZZ_CHECK(title->starts_with(lcu::ITEM_SET_PREFIX));
  {
    // The champion's part starts with a character that cleaning keeps.
    const std::string first = lcu::keep_chars(title->substr(lcu::ITEM_SET_PREFIX.size()), 1);
    FUZZ_CHECK(!first.empty() && lcu::clean_text(first, 1) == first);
  }
  FUZZ_CHECK(json::is_valid_utf8(*title) && lcu::count_chars(*title) <= 30 + 5);
  const std::string uid =
      lcu::item_set_uid(used.championId, std::chrono::system_clock::time_point{});
  auto set = lcu::build_item_set(used, *title, uid);
  if (!set) {
    FUZZ_CHECK(set.error().kind == lcu::LcuErrorKind::InvalidRequest);
    return 0;
  }
  FUZZ_CHECK(lcu::is_earlier_import(*set, used.championId));
  if (!document) return 0;

  const json::Value before = *document;
  auto merged = lcu::merge_item_set(*document, used.championId, *set);
  if (!merged) {
    FUZZ_CHECK(!before.is_object() || !before.contains("itemSets") ||
               !before["itemSets"].is_array());
    return 0;
  }
  const json::Value& sets = (*merged)["itemSets"];
  FUZZ_CHECK(sets.is_array() && !sets.empty());
  FUZZ_SAME(sets.back(), *set);
  std::size_t at = 0;
  for (const auto& old : before["itemSets"]) {
    if (lcu::is_earlier_import(old, used.championId)) continue;
    FUZZ_CHECK(at + 1 < sets.size());
    FUZZ_SAME(sets[at], old);
    ++at;
  }
  FUZZ_CHECK(at + 1 == sets.size());
  for (const auto& [key, value] : before.items()) {
    if (key != "itemSets") FUZZ_SAME((*merged)[key], value);
  }
  auto again = json::parse(json::to_text(*merged));
  FUZZ_CHECK(again.has_value());
  FUZZ_SAME(*merged, *again);
  return 0;
}
