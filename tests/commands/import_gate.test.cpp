#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <future>

#include "command_test_support.hpp"
#include "fakes/fake_account_routes.hpp"
#include "lcu/import/import_items.hpp"
#include "lcu/import/import_runes.hpp"

namespace lark::lcu {
namespace {

using fakes::FakeRoute;
using namespace std::chrono_literals;

struct ImportGateTest : ::testing::Test, testing::ClientFixture {};

// A double click: two imports started together on a pool of worker threads. Each must finish its
// requests before the next one reads the client's state.
TEST_F(ImportGateTest, ImportsRunOneAtATime) {
  fakes::FakeAccount account;
  account.owned_page_count = 5;
  fakes::serve_account(fake, account);
  // Slow reads leave room for the other imports to slip in, were they not held back.
  fake.set_route("GET", "/lol-perks/v1/pages", FakeRoute{200, account.rune_pages, 200ms});
  fake.set_route("GET", "/lol-item-sets/v1/item-sets/42/sets",
                 FakeRoute{200, account.item_sets, 100ms});

  boost::asio::thread_pool pool(4);
  const RunePageRequest page{"Ahri", 8100, 8300, std::vector<std::int64_t>(9, 8112), {}};
  const ItemSetRequest set{103, "Ahri", {{"Core", {6655}}}};
  std::vector<std::future<bool>> done;
  for (int i = 0; i < 2; ++i) {
    done.push_back(boost::asio::co_spawn(
        pool,
        [&]() -> boost::asio::awaitable<bool> {
          co_return (co_await lcu_import_runes(slot, page, gate, root())).ok();
        },
        boost::asio::use_future));
    done.push_back(boost::asio::co_spawn(
        pool,
        [&]() -> boost::asio::awaitable<bool> {
          co_return (co_await lcu_import_items(slot, set, gate, root())).ok();
        },
        boost::asio::use_future));
  }
  for (auto& d : done) EXPECT_TRUE(d.get());
  pool.join();

  // Each import's requests form one unbroken run.
  const auto lines = sent();
  ASSERT_EQ(lines.size(), 12u);
  std::size_t i = 0;
  while (i < lines.size()) {
    if (lines[i] == "GET /lol-perks/v1/pages") {
      EXPECT_EQ(lines[i + 1], "GET /lol-perks/v1/inventory");
      EXPECT_EQ(lines[i + 2], "POST /lol-perks/v1/pages");
    } else {
      EXPECT_EQ(lines[i], "GET /lol-summoner/v1/current-summoner");
      EXPECT_EQ(lines[i + 1], "GET /lol-item-sets/v1/item-sets/42/sets");
      EXPECT_EQ(lines[i + 2], "PUT /lol-item-sets/v1/item-sets/42/sets");
    }
    i += 3;
  }
}

}  // namespace
}  // namespace lark::lcu
