/*
 * Tests the item-set import. is_earlier_import and merge_item_set decide which stored sets a new
 * one replaces, build_item_set checks a request and turns it into a set document, and item_set_uid
 * stamps that set from the wall clock. import_item_set and lcu_import_items run the whole exchange
 * against a FakeLeagueClient: a GET of the current summoner, then a GET of that summoner's sets
 * document, then a PUT of the whole merged document, in that order. The rows pin how each failing
 * step maps to an answer word and how many requests were sent. Invalid requests send nothing, and
 * a missing connection is reported ahead of validation.
 */
#include <gtest/gtest.h>

#include "command_test_support.hpp"
#include "lcu/client.hpp"
#include "lcu/import/import_items.hpp"

namespace lark::lcu {
namespace {

using fakes::FakeRoute;
using fakes::run_awaitable;
using json::Value;
using namespace std::chrono_literals;

const std::string kSummoner = "/lol-summoner/v1/current-summoner";
// The 42 in this path is the summonerId that the summoner route answers with, so this route is
// only reached after that id has been read.
const std::string kSets = "/lol-item-sets/v1/item-sets/42/sets";

// Champion 103 with two blocks; the repeated 2003 must survive as two separate entries, as the PUT
// body check shows.
ItemSetRequest ahri() {
  return {103, "Ahri", {{"Start", {1056, 2003, 2003}}, {"Core", {6655}}}};
}

TEST(ItemSetMerge, RemovesOnlyEarlierImportsOfTheChampion) {
  struct Row {
    const char* set;
    bool earlier;
  };
  // An earlier import needs a title starting with the exact bytes "LS · ", where case and spacing
  // count but the rest of the title may be anything or empty, and an associatedChampions array
  // holding the integer 103. A string "103", 103.0, a bare number or a non-object set never match.
  const std::vector<Row> rows = {
      {R"({"title":"LS · Ahri","associatedChampions":[103]})", true},
      {R"({"title":"LS · ","associatedChampions":[103]})", true},
      {R"({"title":"LS · Ahri","associatedChampions":[238,103]})", true},
      {R"({"title":"LS · Ahri","associatedChampions":[238]})", false},
      {R"({"title":"LS · Ahri","associatedChampions":["103"]})", false},
      {R"({"title":"LS · Ahri","associatedChampions":[103.0]})", false},
      {R"({"title":"LS · Ahri","associatedChampions":103})", false},
      {R"({"title":"LS·Ahri","associatedChampions":[103]})", false},
      {R"({"title":"ls · Ahri","associatedChampions":[103]})", false},
      {R"({"title":"My Ahri","associatedChampions":[103]})", false},
      {R"({"title":null,"associatedChampions":[103]})", false},
      {R"(["LS · Ahri",[103]])", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(is_earlier_import(Value::parse(row.set), 103), row.earlier) << row.set;

  // Only the prefixed set for 103 is dropped; the set for 238, the non-object 7 and the unprefixed
  // "Own" set keep their places, the new set goes last, and the dump sorts keys.
  auto merged =
      merge_item_set(Value::parse(R"({"itemSets":[{"title":"LS · A","associatedChampions":[103]},
      {"title":"LS · B","associatedChampions":[238]},7,{"title":"Own","associatedChampions":[103]}]})"),
                     103, Value::parse(R"({"title":"new"})"));
  ASSERT_TRUE(merged.ok());
  EXPECT_EQ(merged.value().dump(),
            R"({"itemSets":[{"associatedChampions":[238],"title":"LS · B"},7,)"
            R"({"associatedChampions":[103],"title":"Own"},{"title":"new"}]})");
  // A document that is not an object, or whose itemSets is missing or not an array, is a client
  // error rather than an empty list.
  for (const char* doc : {"[]", "{}", R"({"itemSets":null})", R"({"itemSets":{}})", "null"}) {
    EXPECT_EQ(merge_item_set(Value::parse(doc), 103, Value::object()).error(),
              LcuError::client("item sets without a list"))
        << doc;
  }
}

TEST(BuildItemSet, ChecksTheSetThenEachBlockInOrder) {
  const ItemBlock full{"Full", std::vector<std::int64_t>(12, 3006)};
  struct Row {
    const char* what;
    ItemSetRequest request;
    std::string error;  // empty: built
  };
  // Limits shown by the rows are a champion id above 0, one to eight blocks, one to twelve ids per
  // block, and each id above 0. Set checks run before any block, and within a block the id checks
  // run before the name check, so a blank name with id -2 still reports "invalid item block".
  const std::vector<Row> rows = {
      {"eight blocks of twelve", {103, "Ahri", std::vector<ItemBlock>(8, full)}, ""},
      {"champion 0", {0, "Ahri", {full}}, "invalid item set"},
      {"champion -1", {-1, "Ahri", {full}}, "invalid item set"},
      {"no blocks", {103, "Ahri", {}}, "invalid item set"},
      {"nine blocks", {103, "Ahri", std::vector<ItemBlock>(9, full)}, "invalid item set"},
      {"empty block", {103, "Ahri", {{"B", {}}}}, "invalid item block"},
      {"thirteen ids",
       {103, "Ahri", {{"B", std::vector<std::int64_t>(13, 1)}}},
       "invalid item block"},
      {"id 0", {103, "Ahri", {{"B", {1, 0}}}}, "invalid item block"},
      {"ids before the name", {103, "Ahri", {{"  ", {-2}}}}, "invalid item block"},
      {"blank block name", {103, "Ahri", {full, {"  ", {1}}}}, "empty name"},
  };
  for (const auto& row : rows) {
    auto set = build_item_set(row.request, "LS · Ahri", "uid");
    if (row.error.empty()) {
      EXPECT_TRUE(set.ok()) << row.what;
    } else {
      ASSERT_FALSE(set.ok()) << row.what;
      EXPECT_EQ(set.error(), LcuError::invalid_request(row.error)) << row.what;
    }
  }
  // A 40-character block name is cut to its first 30 characters in "type". Each id, repeated or
  // not, becomes its own entry with count 1 and the id as a string, and the other fields are fixed
  // by build_item_set.
  auto set = build_item_set({103, "Ahri", {{std::string(40, 'b'), {7, 7}}}}, "LS · Ahri", "u-1");
  EXPECT_EQ(set.value().dump(),
            R"({"associatedChampions":[103],"associatedMaps":[11],"blocks":[{"items":[)"
            R"({"count":1,"id":"7"},{"count":1,"id":"7"}],"type":")" +
                std::string(30, 'b') +
                R"("}],"map":"SR","mode":"any","preferredItemSlots":[],"sortrank":0,)"
                R"("startedFrom":"blank","title":"LS · Ahri","type":"custom","uid":"u-1"})");
}

TEST(ItemSetUid, MillisecondsOfTheWallClockTruncated) {
  using std::chrono::system_clock;
  // 1700000000 s plus 123456 µs is 1700000000123 ms, so the 456 µs below the millisecond are
  // dropped; a time before the epoch gives 0, not a negative number.
  const auto at = system_clock::time_point(std::chrono::seconds(1700000000)) + 123456us;
  EXPECT_EQ(item_set_uid(103, at), "larkspiral-103-1700000000123");
  EXPECT_EQ(item_set_uid(103, system_clock::time_point(-5s)), "larkspiral-103-0");
}

// ClientFixture supplies slot, gate, root(), fake and sent(); import() runs one command to
// completion on them.
struct ItemImport : ::testing::Test, testing::ClientFixture {
  CommandResult<ImportResult> import(ItemSetRequest request = ahri()) {
    return run_awaitable(lcu_import_items(slot, std::move(request), gate, root()));
  }
};

TEST_F(ItemImport, WritesTheWholeDocumentBackWithSortedKeys) {
  fake.set_json_route(kSummoner, R"({"puuid":"p","summonerId":42,"accountId":1})");
  // The stored document carries extra top-level keys (timestamp, accountId) and extra set fields.
  // All of them are written back unchanged apart from key order, set "a" is removed as an earlier
  // import for 103, and set "b", which belongs to champion 63, is kept.
  fake.set_json_route(kSets, R"({"timestamp":1.5,"itemSets":[
      {"uid":"a","title":"LS · Ahri","associatedChampions":[103],"blocks":[]},
      {"uid":"b","title":"LS · Brand","associatedChampions":[63]},
      {"uid":"c","title":"Mine","associatedChampions":[103],"map":"any"}],"accountId":7})");
  // A 201 with an empty body counts as a successful write.
  fake.set_route("PUT", kSets, FakeRoute{201, ""});
  auto client = build_lcu_client({"secret", fake.port()}, root());
  // A fixed time makes the uid, and with it the whole PUT body, predictable byte for byte.
  const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
  auto title = run_awaitable(import_item_set(client.value(), ahri(), nullptr, at));
  ASSERT_TRUE(title.ok());
  EXPECT_EQ(title.value(), "LS · Ahri");
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET " + kSummoner, "GET " + kSets, "PUT " + kSets}));
  EXPECT_EQ(
      fake.requests().back().body,
      R"({"accountId":7,"itemSets":[{"associatedChampions":[63],"title":"LS · Brand","uid":"b"},)"
      R"({"associatedChampions":[103],"map":"any","title":"Mine","uid":"c"},)"
      R"({"associatedChampions":[103],"associatedMaps":[11],"blocks":[)"
      R"({"items":[{"count":1,"id":"1056"},{"count":1,"id":"2003"},{"count":1,"id":"2003"}],"type":"Start"},)"
      R"({"items":[{"count":1,"id":"6655"}],"type":"Core"}],"map":"SR","mode":"any",)"
      R"("preferredItemSlots":[],"sortrank":0,"startedFrom":"blank","title":"LS · Ahri",)"
      R"("type":"custom","uid":"larkspiral-103-1700000000123"}],"timestamp":1.5})");
}

TEST_F(ItemImport, AnswersPerClientState) {
  struct Row {
    const char* what;
    FakeRoute summoner;
    std::optional<FakeRoute> sets;
    FakeRoute put;
    std::string answer;
    std::size_t requests;
  };
  const FakeRoute one_set{200, R"({"itemSets":[],"x":{"b":1,"a":2}})"};
  // The requests column shows where the chain stops. A bad summoner answer (404, no id, -1, empty
  // body) ends after one request, and an unreadable or listless sets document ends after two. A
  // PUT answered 404 is still reported as imported, while a 500 is client_error.
  const std::vector<Row> rows = {
      {"imported",
       {200, R"({"summonerId":42})"},
       one_set,
       {200, ""},
       R"({"status":"imported","name":"LS · Ahri"})",
       3},
      {"PUT 404 counts as written",
       {200, R"({"summonerId":42})"},
       one_set,
       {404, ""},
       R"({"status":"imported","name":"LS · Ahri"})",
       3},
      {"summoner 404", {404, ""}, one_set, {200, ""}, "client_error", 1},
      {"summoner without id", {200, R"({"puuid":"p"})"}, one_set, {200, ""}, "client_error", 1},
      {"summoner id -1", {200, R"({"summonerId":-1})"}, one_set, {200, ""}, "client_error", 1},
      {"summoner empty body", {200, ""}, one_set, {200, ""}, "client_error", 1},
      {"item sets 404", {200, R"({"summonerId":42})"}, std::nullopt, {200, ""}, "client_error", 2},
      {"no list",
       {200, R"({"summonerId":42})"},
       FakeRoute{200, R"({"itemSets":null})"},
       {200, ""},
       "client_error",
       2},
      {"PUT fails", {200, R"({"summonerId":42})"}, one_set, {500, ""}, "client_error", 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A new client per row keeps request counts from carrying over; the slot is pointed at its
    // port.
    fakes::FakeLeagueClient fresh;
    slot.set({"secret", fresh.port()});
    fresh.set_route("GET", kSummoner, row.summoner);
    // Without a sets route the GET gets the client's default answer, which this row names a 404.
    if (row.sets) fresh.set_route("GET", kSets, *row.sets);
    fresh.set_route("PUT", kSets, row.put);
    auto result = import();
    EXPECT_EQ(result.ok() ? write_import_result(result.value())
                          : std::string(command_error_word(result.error())),
              row.answer);
    EXPECT_EQ(fresh.requests().size(), row.requests);
  }
}

TEST_F(ItemImport, InvalidRequestsSendNothingAndNoConnectionComesFirst) {
  // A champion id of 0, a blank champion name and a control character in a block name are each
  // refused as invalid_request.
  for (auto request :
       {ItemSetRequest{0, "Ahri", {{"B", {1}}}}, ItemSetRequest{103, " ", {{"B", {1}}}},
        ItemSetRequest{103, "Ahri", {{"B", {1}}, {"\x03", {1}}}}}) {
    EXPECT_EQ(command_error_word(import(request).error()), "invalid_request");
  }
  // Validation happens before any request, so the client saw none of the three imports.
  EXPECT_TRUE(fake.requests().empty());
  // With the slot cleared, a request with no blocks (itself invalid) still answers not_connected,
  // so the connection check comes first.
  slot.clear();
  EXPECT_EQ(command_error_word(import({103, "Ahri", {}}).error()), "not_connected");
}

TEST(ItemSetRequestReader, StrictRecords) {
  // The array form is champion id, name and a list of [name, ids] pairs. The object form needs an
  // integer championId and blocks that carry their items, and an array needs exactly three
  // members.
  EXPECT_TRUE(read_item_set_request(Value::parse(R"([103,"Ahri",[["B",[1,2]]]])")));
  for (const char* bad : {R"({"championId":103.0,"championName":"Ahri","blocks":[]})",
                          R"({"championId":103,"championName":"Ahri","blocks":[{"name":"B"}]})",
                          R"({"championId":103,"championName":"Ahri","blocks":null})",
                          R"([103,"Ahri"])", R"([103,"Ahri",[],1])"}) {
    EXPECT_FALSE(read_item_set_request(Value::parse(bad))) << bad;
  }
  // The summoner id reader takes the full unsigned 64-bit range in array form but refuses a
  // fractional id.
  EXPECT_EQ(read_current_summoner_id(Value::parse("[18446744073709551615]")),
            18446744073709551615ull);
  EXPECT_FALSE(read_current_summoner_id(Value::parse(R"({"summonerId":4.5})")));
}

}  // namespace
}  // namespace lark::lcu
