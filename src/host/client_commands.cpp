/*
 * Builds the table of asynchronous client commands. Each slot that uses the client first looks up
 * the connection slot in the managed state and reads its request argument, answering with a host
 * rejection text when either is missing, and only then awaits the client call. to_answer turns a
 * failed result into its command error word as a JSON string and a value into the text of the
 * slot's own writer. The trust PEM and the import gate sit behind shared pointers that each
 * closure copies, so they live as long as any copy of the table.
 */
#include "host/client_commands.hpp"

#include "lcu/identity.hpp"
#include "lcu/import/import_items.hpp"
#include "lcu/import/import_runes.hpp"
#include "live/live_items.hpp"

namespace lark::host {
namespace {

template <class T, class Write>
Answer to_answer(const lcu::CommandResult<T>& result, Write write) {
  // The error word is sent through Answer::error, so it always arrives as a bare JSON string.
  if (!result) return Answer::error(lcu::command_error_word(result.error()));
  return Answer::success(write(result.value()));
}

const nlohmann::json* request_arg(const nlohmann::json& args) {
  if (!args.is_object()) return nullptr;
  auto it = args.find("request");
  // A null request counts as missing, so {"request":null} gets the same invalid-argument answer as
  // no request at all.
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

AsyncCommands client_commands(std::string trusted_pem) {
  auto pem = std::make_shared<const std::string>(std::move(trusted_pem));
  // One gate for both imports, for the life of the process.
  auto gate = std::make_shared<lcu::ImportGate>();
  AsyncCommands table;

  // Ignores both its arguments and the state; the PEM text is copied into fresh options on each
  // call.
  table.live_own_items = [pem](const nlohmann::json&,
                               std::shared_ptr<ManagedState>) -> boost::asio::awaitable<Answer> {
    live::LiveGameOptions options;
    options.trusted_pem = *pem;
    auto result = co_await live::live_own_items(std::move(options));
    co_return to_answer(result, [](const auto& items) { return live::write_live_items(items); });
  };

  table.lcu_import_items = [pem, gate](const nlohmann::json& args,
                                       std::shared_ptr<ManagedState> state)
      -> boost::asio::awaitable<Answer> {
    constexpr std::string_view name = "lcu_import_items";
    // A null state or an unregistered slot answers "state `slot` of command lcu_import_items is
    // not managed".
    auto slot = state ? state->get<lcu::LcuConnectionSlot>() : nullptr;
    if (!slot) co_return Answer::error(missing_state_text(name, "slot"));
    const auto* value = request_arg(args);
    // A request the reader cannot turn into an item set yields nothing and gets the
    // invalid-argument answer.
    auto request = value ? lcu::read_item_set_request(*value) : std::nullopt;
    if (!request) co_return Answer::error(invalid_argument_text(name, "request", "an item set"));
    auto result = co_await lcu::lcu_import_items(*slot, std::move(*request), *gate, *pem);
    co_return to_answer(result, [](const auto& r) { return lcu::write_import_result(r); });
  };

  table.lcu_import_runes = [pem, gate](const nlohmann::json& args,
                                       std::shared_ptr<ManagedState> state)
      -> boost::asio::awaitable<Answer> {
    constexpr std::string_view name = "lcu_import_runes";
    auto slot = state ? state->get<lcu::LcuConnectionSlot>() : nullptr;
    if (!slot) co_return Answer::error(missing_state_text(name, "slot"));
    const auto* value = request_arg(args);
    // As with items: an unreadable rune page gets the invalid-argument answer before the client is
    // contacted.
    auto request = value ? lcu::read_rune_page_request(*value) : std::nullopt;
    if (!request) co_return Answer::error(invalid_argument_text(name, "request", "a rune page"));
    auto result = co_await lcu::lcu_import_runes(*slot, std::move(*request), *gate, *pem);
    co_return to_answer(result, [](const auto& r) { return lcu::write_import_result(r); });
  };

  table.lcu_local_identity = [pem](const nlohmann::json&, std::shared_ptr<ManagedState> state)
      -> boost::asio::awaitable<Answer> {
    auto slot = state ? state->get<lcu::LcuConnectionSlot>() : nullptr;
    if (!slot) co_return Answer::error(missing_state_text("lcu_local_identity", "slot"));
    auto result = co_await lcu::lcu_local_identity(*slot, *pem);
    co_return to_answer(result, [](const auto& id) { return lcu::write_local_identity(id); });
  };
  return table;
}

}  // namespace lark::host
