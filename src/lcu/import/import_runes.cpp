#include "lcu/import/import_runes.hpp"

#include "lcu/allow_list.hpp"

namespace lark::lcu {
namespace {

constexpr const char* kPagesPath = "/lol-perks/v1/pages";
constexpr const char* kInventoryPath = "/lol-perks/v1/inventory";
constexpr const char* kPagePath = "/lol-perks/v1/pages/{id}";

// The page object exactly as the client listed it, to write back should the import fail after
// deleting it. Only the object form carries the page's runes.
std::optional<json::Value> listed_page(const json::Value& listed,
                                       const std::vector<PerkPage>& pages, std::int64_t id) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].isDeletable && pages[i].id == id) {
      if (listed[i].is_object()) return listed[i];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// After a DELETE that failed, the page may still be gone: the client can act before a time-out or
// delete and then answer unreadably. Gone, or not known to be there, counts as gone.
boost::asio::awaitable<bool> page_gone(const LcuClient& client, std::int64_t id) {
  auto listed = co_await lcu_request(client, LcuMethod::GET, kPagesPath);
  if (!listed || !listed.value()) co_return true;
  auto pages = read_perk_pages(*listed.value());
  if (!pages) co_return true;
  for (const auto& page : *pages) {
    if (page.id == id) co_return false;
  }
  co_return true;
}

}  // namespace

boost::asio::awaitable<LcuResult<ImportResult>> import_rune_page(const LcuClient& client,
                                                                 const RunePageRequest& request,
                                                                 ImportGate* gate) {
  if (auto invalid = check_rune_page_request(request)) co_return std::move(*invalid);
  auto name = rune_page_name(request.championName);
  if (!name) co_return name.take_error();

  ImportGate::Lease lease;
  if (gate != nullptr) lease = co_await gate->enter();

  auto listed = co_await lcu_request(client, LcuMethod::GET, kPagesPath);
  if (!listed) co_return listed.take_error();
  if (!listed.value()) co_return LcuError::client("no rune pages");
  auto pages = read_perk_pages(*listed.value());
  if (!pages) co_return LcuError::json("struct PerkPage");

  auto inventory_answer = co_await lcu_request(client, LcuMethod::GET, kInventoryPath);
  if (!inventory_answer) co_return inventory_answer.take_error();
  if (!inventory_answer.value()) co_return LcuError::client("no rune page inventory");
  auto inventory = read_perk_inventory(*inventory_answer.value());
  if (!inventory) co_return LcuError::json("struct PerkInventory");

  auto slot =
      choose_rune_page_slot(*pages, inventory->ownedPageCount, name.value(), request.replacePageId);
  if (!slot) co_return slot.take_error();
  if (const auto* confirm = std::get_if<ConfirmPage>(&slot.value())) {
    co_return ImportResult::needs_confirmation(confirm->pageId, confirm->pageName);
  }

  std::optional<json::Value> deleted_page;
  if (const auto* replace = std::get_if<ReplacePage>(&slot.value())) {
    if (replace->id < 0) co_return LcuError::client("negative page id");
    auto removed =
        co_await lcu_request(client, LcuMethod::Delete,
                             fill_path_id(kPagePath, static_cast<std::uint64_t>(replace->id)));
    if (!removed) {
      // The player must not lose the page to a DELETE that failed after the client may have
      // carried it out: write it back when it is no longer listed.
      auto page = listed_page(*listed.value(), *pages, replace->id);
      if (page && co_await page_gone(client, replace->id)) {
        co_await lcu_request(client, LcuMethod::POST, kPagesPath, std::move(*page));
      }
      co_return removed.take_error();
    }
    // A 404 means the page was already gone: nothing to write back then.
    if (removed.value()) deleted_page = listed_page(*listed.value(), *pages, replace->id);
  }

  auto created = co_await lcu_request(client, LcuMethod::POST, kPagesPath,
                                      rune_page_body(request, name.value()));
  if (!created) {
    // The player must not lose a page to a failed import: put the replaced page back. Its own
    // failure changes nothing about the answer.
    if (deleted_page)
      co_await lcu_request(client, LcuMethod::POST, kPagesPath, std::move(*deleted_page));
    co_return created.take_error();
  }
  co_return ImportResult::imported(std::move(name).value());
}

boost::asio::awaitable<CommandResult<ImportResult>> lcu_import_runes(const LcuConnectionSlot& slot,
                                                                     RunePageRequest request,
                                                                     ImportGate& gate,
                                                                     std::string_view trusted_pem) {
  auto client = lcu_client_from_slot(slot, trusted_pem);
  if (!client) co_return to_command_error(client.error());
  auto result = co_await import_rune_page(client.value(), request, &gate);
  if (!result) co_return to_command_error(result.error());
  co_return std::move(result).value();
}

}  // namespace lark::lcu
