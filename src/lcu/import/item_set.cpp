/*
 * Reads an item-set import request and the current summoner's id from JSON, builds the client's
 * item-set object from the request, and folds it into the client's item-sets document.
 * build_item_set takes a title and a uid such as item_set_title and item_set_uid produce, and
 * checks every count and id before emitting anything. merge_item_set uses is_earlier_import to
 * drop every set that an earlier import made for the same champion before appending the new one.
 */
#include "lcu/import/item_set.hpp"

#include "lcu/import/clean_text.hpp"

namespace lark::lcu {

bool read_item_block(const json::Value& v, ItemBlock& out) {
  ItemBlock block;
  // The index given with each field is its place in the record's field order; 2 is the field
  // count.
  json::RecordReader reader(v, 2);
  reader.required(0, "name", block.name, json::read_string)
      .required(1, "itemIds", block.itemIds, json::read_int_list);
  return reader.finish(block, out);
}

std::optional<ItemSetRequest> read_item_set_request(const json::Value& v) {
  ItemSetRequest r;
  json::RecordReader reader(v, 3);
  reader.required(0, "championId", r.championId, json::read_int)
      .required(1, "championName", r.championName, json::read_string)
      .required(2, "blocks", r.blocks, [](const json::Value& list, std::vector<ItemBlock>& out) {
        // Each block goes through read_item_block, so a single unreadable block makes the whole
        // request unreadable.
        return json::read_list(list, out, read_item_block);
      });
  // A failed read yields nothing, never a partly filled request.
  if (!reader.ok()) return std::nullopt;
  return r;
}

std::optional<std::uint64_t> read_current_summoner_id(const json::Value& v) {
  std::uint64_t id = 0;
  json::RecordReader reader(v, 1);
  reader.required(0, "summonerId", id, [](const json::Value& f, std::uint64_t& out) {
    // A non-negative integer that the unsigned branch accepts is taken whole, even above the
    // signed 64-bit range.
    if (f.is_number_unsigned()) {
      out = f.get<std::uint64_t>();
      return true;
    }
    // Anything else goes through read_int, and a negative result fails, so -1 gives no id.
    std::int64_t n = 0;
    if (!json::read_int(f, n) || n < 0) return false;
    out = static_cast<std::uint64_t>(n);
    return true;
  });
  if (!reader.ok()) return std::nullopt;
  return id;
}

LcuResult<std::string> item_set_title(std::string_view champion_name) {
  // The 30-character limit applies to the champion name alone; the prefix is added after cleaning.
  std::string cleaned = clean_text(champion_name, 30);
  if (cleaned.empty()) return LcuError::invalid_request("empty name");
  return std::string(ITEM_SET_PREFIX) + cleaned;
}

std::string item_set_uid(std::int64_t champion_id, std::chrono::system_clock::time_point now) {
  // Truncated to whole milliseconds; nothing before 1970.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  // Example: champion 103 at 1.5 s after 1970 gives "larkspiral-103-1500".
  const std::int64_t count = ms.count() < 0 ? 0 : ms.count();
  return "larkspiral-" + std::to_string(champion_id) + "-" + std::to_string(count);
}

json::Value block_items(const std::vector<std::int64_t>& item_ids) {
  json::Value items = json::Value::array();
  for (std::int64_t id : item_ids) {
    // Ids are written as strings: 3089 becomes {"count":1,"id":"3089"}.
    items.push_back(json::Value{{"count", 1}, {"id", std::to_string(id)}});
  }
  return items;
}

LcuResult<json::Value> build_item_set(const ItemSetRequest& request, std::string_view title,
                                      std::string_view uid) {
  // The request needs a champion id of at least 1 and 1 to 8 blocks; the first failing check
  // returns the error and nothing is built.
  if (request.championId < 1 || request.blocks.empty() || request.blocks.size() > 8) {
    return LcuError::invalid_request("invalid item set");
  }
  json::Value blocks = json::Value::array();
  for (const auto& block : request.blocks) {
    // Each block needs 1 to 12 ids, all at least 1, and a name that is not empty after cleaning.
    if (block.itemIds.empty() || block.itemIds.size() > 12) {
      return LcuError::invalid_request("invalid item block");
    }
    for (std::int64_t id : block.itemIds) {
      if (id < 1) return LcuError::invalid_request("invalid item block");
    }
    std::string name = clean_text(block.name, 30);
    if (name.empty()) return LcuError::invalid_request("empty name");
    blocks.push_back(json::Value{{"items", block_items(block.itemIds)}, {"type", std::move(name)}});
  }
  json::Value set = json::Value::object();
  set["associatedChampions"] = json::Value::array({request.championId});
  set["associatedMaps"] = json::Value::array({11});
  set["blocks"] = std::move(blocks);
  set["map"] = "SR";
  set["mode"] = "any";
  set["preferredItemSlots"] = json::Value::array();
  set["sortrank"] = 0;
  set["startedFrom"] = "blank";
  set["title"] = std::string(title);
  set["type"] = "custom";
  set["uid"] = std::string(uid);
  return set;
}

bool is_earlier_import(const json::Value& set, std::int64_t champion_id) {
  // Anything malformed (not an object, no string title, no champion list) counts as not an earlier
  // import, so merge_item_set keeps it.
  if (!set.is_object()) return false;
  const json::Value* title = json::member(set, "title");
  if (title == nullptr || !title->is_string() ||
      !std::string_view(title->get_ref<const std::string&>()).starts_with(ITEM_SET_PREFIX)) {
    return false;
  }
  const json::Value* champions = json::member(set, "associatedChampions");
  if (champions == nullptr || !champions->is_array()) return false;
  for (const auto& entry : *champions) {
    std::int64_t id = 0;
    // Entries that read_int rejects are skipped, not treated as a failure.
    if (json::read_int(entry, id) && id == champion_id) return true;
  }
  return false;
}

LcuResult<json::Value> merge_item_set(json::Value document, std::int64_t champion_id,
                                      json::Value item_set) {
  // The document is taken by value, so the caller's copy is untouched on either error.
  if (!document.is_object()) return LcuError::client("item sets without a list");
  auto it = document.find("itemSets");
  if (it == document.end() || !it->is_array()) return LcuError::client("item sets without a list");
  json::Value kept = json::Value::array();
  for (auto& set : *it) {
    // Every earlier import of this champion is dropped, not only the first; other sets keep their
    // order.
    if (!is_earlier_import(set, champion_id)) kept.push_back(std::move(set));
  }
  kept.push_back(std::move(item_set));
  *it = std::move(kept);
  return document;
}

}  // namespace lark::lcu
