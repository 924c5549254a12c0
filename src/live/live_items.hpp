#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "lcu/import/command_error.hpp"
#include "lcu/league_root.hpp"

namespace lark::live {

// The running game's live-client data API.
inline constexpr std::string_view LIVE_GAME_BASE_ADDRESS = "https://127.0.0.1:2999";
inline constexpr std::chrono::milliseconds LIVE_REQUEST_TIMEOUT{2000};

struct LiveGameOptions {
  std::string base_address = std::string(LIVE_GAME_BASE_ADDRESS);  // "https://<IPv4>:<port>"
  std::string trusted_pem = std::string(lcu::league_root_pem());
  std::chrono::milliseconds request_timeout = LIVE_REQUEST_TIMEOUT;
};

// One entry of the game's item list.
struct LiveItem {
  std::int64_t itemID = 0;
};

// The unreserved bytes of RFC 3986 stay; every other byte becomes "%" and two upper-case digits.
std::string percent_encode(std::string_view bytes);

// The player request's body: one JSON string (white space around it allowed).
std::optional<std::string> read_active_player_name(std::string_view body);

// The items body: read as UTF-8 with bad sequences replaced, one JSON array of `LiveItem` with
// only white space after it. An entry that names "itemID" twice fails the whole list.
std::optional<std::vector<LiveItem>> read_live_items(std::string_view body);

// The ids greater than 0, in order, repeats kept.
std::vector<std::int64_t> owned_item_ids(const std::vector<LiveItem>& items);

// null, or the array of item ids, compact.
std::string write_live_items(const std::optional<std::vector<std::int64_t>>& items);

using LiveItemsResult = lcu::CommandResult<std::optional<std::vector<std::int64_t>>>;

// The command: asks the game for the active player, then for that player's items. No game (the
// player request gets no answer or a status outside 2xx) is null; a failure after that is
// "client_error". Each call makes its own client and keeps nothing.
boost::asio::awaitable<LiveItemsResult> live_own_items(LiveGameOptions options = {});

}  // namespace lark::live
