/*
 * Scripts the fake server with one signed-in account: GET routes for the summoner, rune pages,
 * page inventory and item sets, plus answers for creating, deleting and saving. The account id and
 * level are fixed; everything else comes from FakeAccount.
 */
#include "fakes/fake_account_routes.hpp"

#include <nlohmann/json.hpp>

namespace lark::fakes {

void serve_account(FakeLeagueClient& client, const FakeAccount& account) {
  const nlohmann::json summoner = {{"accountId", 7},         {"gameName", account.game_name},
                                   {"puuid", account.puuid}, {"summonerId", account.summoner_id},
                                   {"summonerLevel", 30},    {"tagLine", account.tag_line}};
  client.set_json_route("/lol-summoner/v1/current-summoner", summoner.dump());
  client.set_json_route("/lol-perks/v1/pages", account.rune_pages);
  client.set_json_route("/lol-perks/v1/inventory",
                        R"({"ownedPageCount":)" + std::to_string(account.owned_page_count) + "}");
  client.set_route("POST", "/lol-perks/v1/pages", FakeRoute{200, R"({"id":900})"});
  // Parsed without exceptions: malformed rune_pages is still served as is but adds no DELETE
  // routes. With the default pages, ids 101 and 1 get DELETE routes.
  const auto pages = nlohmann::json::parse(account.rune_pages, nullptr, false);
  if (pages.is_array()) {
    for (const auto& page : pages) {
      if (page.is_object() && page.contains("id") && page["id"].is_number_integer()) {
        client.set_route("DELETE",
                         "/lol-perks/v1/pages/" + std::to_string(page["id"].get<std::int64_t>()),
                         FakeRoute{204, ""});
      }
    }
  }
  // With summoner_id 42 this is /lol-item-sets/v1/item-sets/42/sets, used for both GET and PUT.
  const std::string sets =
      "/lol-item-sets/v1/item-sets/" + std::to_string(account.summoner_id) + "/sets";
  client.set_json_route(sets, account.item_sets);
  client.set_route("PUT", sets, FakeRoute{201, ""});
}

}  // namespace lark::fakes
