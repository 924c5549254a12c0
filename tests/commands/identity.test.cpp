/*
 * Tests lcu_local_identity against a fake League client. Each row of the first test replaces the
 * summoner route's status and body, then checks the written answer: identity JSON, "null" or an
 * error word. ask runs the coroutine to completion and reduces either outcome to one string, so
 * rows compare with plain equality. The second test covers a client that answers too late and a
 * slot with no connection.
 */
#include <gtest/gtest.h>

#include "command_test_support.hpp"
#include "lcu/identity.hpp"

namespace lark::lcu {
namespace {

using fakes::FakeRoute;
using fakes::run_awaitable;
using namespace std::chrono_literals;

const std::string kSummoner = "/lol-summoner/v1/current-summoner";

struct Identity : ::testing::Test, testing::ClientFixture {
  std::string ask() {
    auto result = run_awaitable(lcu_local_identity(slot, root()));
    // A success is written as JSON; a failure becomes its error word.
    return result.ok() ? write_local_identity(result.value())
                       : std::string(command_error_word(result.error()));
  }
};

TEST_F(Identity, EachAnswerFormOfTheClient) {
  struct Row {
    FakeRoute route;
    std::string answer;
  };
  const std::vector<Row> rows = {
      {{200, R"({"tagLine":"EUW","summonerId":1,"gameName":"Ahri Main","puuid":"p-1","x":[1]})"},
       R"({"puuid":"p-1","gameName":"Ahri Main","tagLine":"EUW"})"},
      {{200, R"(["p-1","Ahri","EUW"])"}, R"({"puuid":"p-1","gameName":"Ahri","tagLine":"EUW"})"},
      {{200, R"({"puuid":"p-1","gameName":" ","tagLine":""})"},
       R"({"puuid":"p-1","gameName":" ","tagLine":""})"},
      {{200, R"({"puuid":"p-1","gameName":"","tagLine":"EUW"})"}, "null"},
      {{200, R"({"puuid":"","gameName":"Ahri","tagLine":"EUW"})"}, "null"},
      {{404, ""}, "null"},
      {{200, R"({"puuid":"p-1","gameName":"Ahri"})"}, "client_error"},
      {{200, R"({"puuid":"p-1","gameName":"Ahri","tagLine":null})"}, "client_error"},
      {{200, R"(["p-1","Ahri"])"}, "client_error"},
      {{200, ""}, "client_error"},
      {{200, R"("p-1")"}, "client_error"},
      {{200, "{not json"}, "client_error"},
      {{500, ""}, "client_error"},
  };
  for (const auto& row : rows) {
    fake.set_route("GET", kSummoner, row.route);
    // The status and body name the failing row.
    EXPECT_EQ(ask(), row.answer) << row.route.status << " " << row.route.body;
  }
}

TEST_F(Identity, SilentClientAndNoConnection) {
  // The body arrives only after 6s; the expected "client_error" shows the call gives up before
  // then.
  fake.set_route("GET", kSummoner, FakeRoute{200, "{}", 6s});
  EXPECT_EQ(ask(), "client_error");
  slot.clear();
  const auto before = fake.requests().size();
  EXPECT_EQ(ask(), "not_connected");
  // The unchanged request count shows "not_connected" is decided before any request is sent.
  EXPECT_EQ(fake.requests().size(), before);
}

}  // namespace
}  // namespace lark::lcu
