#pragma once
#include <cstdint>
#include <string>

#include "fakes/fake_league_client.hpp"

namespace lark::fakes {

// A signed-in account as the League client's local API shows it to the import and identity
// commands: the current summoner, the rune pages with their inventory, and the item sets.
struct FakeAccount {
  std::string puuid = "0b6c2f0e-fake-puuid";
  std::string game_name = "Lark Tester";
  std::string tag_line = "EUW";
  std::uint64_t summoner_id = 42;
  std::string rune_pages = R"([{"id":101,"name":"Mine","isDeletable":true,"lastModified":5,)"
                           R"("primaryStyleId":8000,"subStyleId":8100,"current":false,)"
                           R"("selectedPerkIds":[8010,9111,9104,8014,8139,8135,5005,5008,5002]},)"
                           R"({"id":1,"name":"Domination","isDeletable":false,"lastModified":0}])";
  std::int64_t owned_page_count = 2;
  std::string item_sets = R"({"accountId":7,"itemSets":[],"timestamp":0})";
};

// Scripts the routes of the account: GET of the summoner, the pages, the inventory and the item
// sets; POST of a page; DELETE of every listed page id; PUT of the item sets.
void serve_account(FakeLeagueClient& client, const FakeAccount& account = {});

}  // namespace lark::fakes
