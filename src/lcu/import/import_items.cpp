/*
 * Imports one item set by reading the current summoner, fetching that summoner's whole item-sets
 * document, merging the new set in and writing the document back with PUT. The title, uid and set
 * are built before the gate is entered, so a bad request fails without waiting or sending
 * anything. The lease lives until the coroutine returns, so the gate stays held from the first GET
 * through the PUT.
 */
#include "lcu/import/import_items.hpp"

#include "lcu/allow_list.hpp"

namespace lark::lcu {
namespace {
constexpr const char* kSummonerPath = "/lol-summoner/v1/current-summoner";
constexpr const char* kItemSetsPath = "/lol-item-sets/v1/item-sets/{id}/sets";
}  // namespace

boost::asio::awaitable<LcuResult<std::string>> import_item_set(
    const LcuClient& client, const ItemSetRequest& request, ImportGate* gate,
    std::chrono::system_clock::time_point now) {
  auto title = item_set_title(request.championName);
  if (!title) co_return title.take_error();
  const std::string uid = item_set_uid(request.championId, now);
  auto set = build_item_set(request, title.value(), uid);
  if (!set) co_return set.take_error();

  // A default lease holds nothing. With a null gate the import runs unguarded, and otherwise the
  // lease leaves the gate on every co_return below.
  ImportGate::Lease lease;
  if (gate != nullptr) lease = co_await gate->enter();

  auto summoner = co_await lcu_request(client, LcuMethod::GET, kSummonerPath);
  if (!summoner) co_return summoner.take_error();
  // An empty answer is a failure here, unlike the identity command, which answers null for it.
  if (!summoner.value()) co_return LcuError::client("no current summoner");
  const auto summoner_id = read_current_summoner_id(*summoner.value());
  if (!summoner_id) co_return LcuError::json("struct CurrentSummoner");

  // The summoner id fills {id}, so the read and the write go to the same document.
  const std::string path = fill_path_id(kItemSetsPath, *summoner_id);
  auto document = co_await lcu_request(client, LcuMethod::GET, path);
  if (!document) co_return document.take_error();
  if (!document.value()) co_return LcuError::client("no item sets");

  // The document and the set are moved into the merge, which places the set under
  // `request.championId`.
  auto merged =
      merge_item_set(std::move(*document.value()), request.championId, std::move(set).value());
  if (!merged) co_return merged.take_error();

  auto written = co_await lcu_request(client, LcuMethod::PUT, path, std::move(merged).value());
  if (!written) co_return written.take_error();
  // The answer is the title, not the uid.
  co_return std::move(title).value();
}

boost::asio::awaitable<CommandResult<ImportResult>> lcu_import_items(const LcuConnectionSlot& slot,
                                                                     ItemSetRequest request,
                                                                     ImportGate& gate,
                                                                     std::string_view trusted_pem) {
  auto client = lcu_client_from_slot(slot, trusted_pem);
  if (!client) co_return to_command_error(client.error());
  // `now` takes its default, the current time, which goes into the uid.
  auto title = co_await import_item_set(client.value(), request, &gate);
  if (!title) co_return to_command_error(title.error());
  co_return ImportResult::imported(std::move(title).value());
}

}  // namespace lark::lcu
