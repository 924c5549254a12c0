/*
 * Reads the account signed in to the League client and writes it as JSON for the page.
 * `lcu_local_identity` builds a client from the connection slot, asks for the current summoner,
 * reads the three required texts and answers null rather than an error when there is no answer or
 * the puuid or gameName is empty. Only a failure to build the client keeps its own word. A failed
 * request or an unreadable answer becomes client_error.
 */
#include "lcu/identity.hpp"

namespace lark::lcu {

std::optional<LocalIdentity> read_local_identity(const json::Value& v) {
  LocalIdentity identity;
  // Three fields at positions 0 to 2, so the same reader accepts the object and the array of
  // three.
  json::RecordReader reader(v, 3);
  reader.required(0, "puuid", identity.puuid, json::read_string)
      .required(1, "gameName", identity.gameName, json::read_string)
      .required(2, "tagLine", identity.tagLine, json::read_string);
  if (!reader.ok()) return std::nullopt;
  return identity;
}

bool is_usable_identity(const LocalIdentity& identity) {
  return !identity.puuid.empty() && !identity.gameName.empty();
}

std::string write_local_identity(const std::optional<LocalIdentity>& identity) {
  std::string out;
  json::Writer w(out);
  if (!identity) {
    w.null();
    return out;
  }
  w.begin_object()
      .key("puuid")
      .string(identity->puuid)
      .key("gameName")
      .string(identity->gameName)
      .key("tagLine")
      .string(identity->tagLine)
      .end_object();
  return out;
}

boost::asio::awaitable<CommandResult<std::optional<LocalIdentity>>> lcu_local_identity(
    const LcuConnectionSlot& slot, std::string_view trusted_pem) {
  using Answer = std::optional<LocalIdentity>;
  auto client = lcu_client_from_slot(slot, trusted_pem);
  if (!client) co_return to_command_error(client.error());
  auto answer =
      co_await lcu_request(client.value(), LcuMethod::GET, "/lol-summoner/v1/current-summoner");
  // Any request error becomes ClientError here, even one whose kind is NotConnected.
  if (!answer) co_return CommandErrorKind::ClientError;
  if (!answer.value()) co_return Answer();  // no signed-in account
  auto identity = read_local_identity(*answer.value());
  if (!identity) co_return CommandErrorKind::ClientError;
  // A readable but unusable account is treated like no account: null, not an error.
  if (!is_usable_identity(*identity)) co_return Answer();
  co_return Answer(std::move(identity));
}

}  // namespace lark::lcu
