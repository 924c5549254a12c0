#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "lcu/error.hpp"

namespace lark::lcu {

// "LS", one blank, U+00B7 MIDDLE DOT, one blank: six bytes.
inline constexpr std::string_view ITEM_SET_PREFIX = "LS \xC2\xB7 ";

struct ItemBlock {
  std::string name;
  std::vector<std::int64_t> itemIds;  // any length is read; the import demands 1 to 12
};

// The argument of `lcu_import_items`.
struct ItemSetRequest {
  std::int64_t championId = 0;
  std::string championName;
  std::vector<ItemBlock> blocks;  // any length is read; the import demands 1 to 8
};

bool read_item_block(const json::Value& v, ItemBlock& out);
std::optional<ItemSetRequest> read_item_set_request(const json::Value& v);
// The "summonerId" of the current summoner: an unsigned 64-bit integer.
std::optional<std::uint64_t> read_current_summoner_id(const json::Value& v);

// "LS · " and the cleaned champion name (at most 30 characters); `InvalidRequest` "empty name".
LcuResult<std::string> item_set_title(std::string_view champion_name);

// "larkspiral-<championId>-<milliseconds since 1970>", 0 for a clock before 1970.
std::string item_set_uid(std::int64_t champion_id, std::chrono::system_clock::time_point now);

// One {"count":1,"id":"<id>"} per id, in order, repeats kept.
json::Value block_items(const std::vector<std::int64_t>& item_ids);

// The eleven-key item set of the client's format, or `InvalidRequest`.
LcuResult<json::Value> build_item_set(const ItemSetRequest& request, std::string_view title,
                                      std::string_view uid);

// Whether a set of the document is an earlier import of the champion.
bool is_earlier_import(const json::Value& set, std::int64_t champion_id);

// The document with the champion's earlier imports removed and the new set appended; everything
// else stays as read. `Client` "item sets without a list" when there is no "itemSets" list.
LcuResult<json::Value> merge_item_set(json::Value document, std::int64_t champion_id,
                                      json::Value item_set);

}  // namespace lark::lcu
