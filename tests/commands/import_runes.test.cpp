/*
 * Tests lcu_import_runes against a FakeLeagueClient. The import lists the rune pages and the owned
 * page count, picks a slot, and then either posts a new page, deletes one page and posts, or
 * answers needsConfirmation without writing anything. The rows pin the exact request sequence for
 * each client state. A failed POST after a DELETE writes the deleted page back with its original
 * fields, and a failed DELETE leads to a second listing that decides whether the page is written
 * back. Invalid requests send nothing, and a cleared slot answers not_connected before any
 * validation.
 */
#include <gtest/gtest.h>

#include "command_test_support.hpp"
#include "lcu/import/import_runes.hpp"

namespace lark::lcu {
namespace {

using fakes::FakeRoute;
using fakes::run_awaitable;
using namespace std::chrono_literals;

const std::string kPages = "/lol-perks/v1/pages";
const std::string kInventory = "/lol-perks/v1/inventory";

// Nine perk ids, with 5008 repeated; the POST body keeps them in this order, repeat included.
RunePageRequest ahri() {
  return {"Ahri", 8100, 8300, {8112, 8139, 8138, 8135, 8345, 8347, 5008, 5008, 5002}, {}};
}

struct RuneImport : ::testing::Test, testing::ClientFixture {
  CommandResult<ImportResult> import(RunePageRequest request = ahri()) {
    return run_awaitable(lcu_import_runes(slot, std::move(request), gate, root()));
  }
  // Answers the listing with body and the inventory with ownedPageCount set to owned.
  void pages(std::string body, unsigned owned) {
    fake.set_json_route(kPages, std::move(body));
    fake.set_json_route(kInventory, "{\"ownedPageCount\":" + std::to_string(owned) + "}");
  }
};

TEST_F(RuneImport, ReplacesThePageOfTheSameNameWithTheExactBody) {
  // The page bearing the import's own name is replaced even though ten pages are owned, and so a
  // free slot exists.
  pages(R"([{"id":11,"name":"Mine","isDeletable":true},
            {"id":12,"name":"Larkspiral: Ahri","isDeletable":true,"lastModified":4}])",
        10);
  fake.set_route("DELETE", kPages + "/12", FakeRoute{204, ""});
  fake.set_route("POST", kPages, FakeRoute{200, R"({"id":13})"});

  auto result = import();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(write_import_result(result.value()),
            R"({"status":"imported","name":"Larkspiral: Ahri"})");
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET " + kPages, "GET " + kInventory,
                                              "DELETE " + kPages + "/12", "POST " + kPages}));
  const auto post = fake.requests().back();
  // The new page carries only these five fields, keys sorted, with current set to true.
  EXPECT_EQ(
      post.body,
      R"({"current":true,"name":"Larkspiral: Ahri","primaryStyleId":8100,)"
      R"("selectedPerkIds":[8112,8139,8138,8135,8345,8347,5008,5008,5002],"subStyleId":8300})");
  // Both headers are checked on the POST; the Authorization value is the one expected for the
  // connection the fixture puts in the slot.
  EXPECT_EQ(post.header("Content-Type"), "application/json");
  EXPECT_EQ(post.header("Authorization"), "Basic cmlvdDpzZWNyZXQ=");
}

TEST_F(RuneImport, AnswersAndRequestsPerClientState) {
  struct Row {
    const char* what;
    std::string pages;
    unsigned owned;
    std::vector<std::pair<std::string, FakeRoute>> writes;  // "METHOD path" → answer
    std::optional<std::int64_t> replace_id;
    std::string answer;  // JSON text or error word
    std::vector<std::string> sent;
  };
  // Two editable pages, neither carrying the prefix; "Other" has the older lastModified, so it is
  // the one offered for confirmation.
  const std::string two = R"([{"id":1,"name":"Mine","isDeletable":true,"lastModified":7},
                              {"id":2,"name":"Other","isDeletable":true,"lastModified":3}])";
  // Three owned with two editable pages leaves a free slot, while two owned needs a confirmed
  // replacePageId, and an id that is not listed is invalid_request with nothing written. A DELETE
  // answered 404 still goes on to POST, and a POST answered 404 counts as imported. A DELETE
  // answered 500 triggers a second listing; the page is still listed there, so nothing is written
  // back. A same-named page with a negative id ends in client_error with no DELETE or POST.
  const std::vector<Row> rows = {
      {"free slot: POST only",
       two,
       3,
       {{"POST " + kPages, {200, "{}"}}},
       {},
       R"({"status":"imported","name":"Larkspiral: Ahri"})",
       {"GET " + kPages, "GET " + kInventory, "POST " + kPages}},
      {"no free slot: ask, write nothing",
       two,
       2,
       {},
       {},
       R"({"status":"needsConfirmation","pageId":2,"pageName":"Other"})",
       {"GET " + kPages, "GET " + kInventory}},
      {"confirmed: replace that page",
       two,
       2,
       {{"DELETE " + kPages + "/1", {204, ""}}, {"POST " + kPages, {200, ""}}},
       1,
       R"({"status":"imported","name":"Larkspiral: Ahri"})",
       {"GET " + kPages, "GET " + kInventory, "DELETE " + kPages + "/1", "POST " + kPages}},
      {"confirmed page gone",
       two,
       2,
       {},
       5,
       "invalid_request",
       {"GET " + kPages, "GET " + kInventory}},
      {"DELETE 404 then POST",
       two,
       2,
       {{"DELETE " + kPages + "/1", {404, ""}}, {"POST " + kPages, {404, ""}}},
       1,
       R"({"status":"imported","name":"Larkspiral: Ahri"})",
       {"GET " + kPages, "GET " + kInventory, "DELETE " + kPages + "/1", "POST " + kPages}},
      {"DELETE fails: nothing created, the page still listed",
       two,
       2,
       {{"DELETE " + kPages + "/1", {500, ""}}},
       1,
       "client_error",
       {"GET " + kPages, "GET " + kInventory, "DELETE " + kPages + "/1", "GET " + kPages}},
      {"negative id: nothing deleted or created",
       R"([{"id":-3,"name":"Larkspiral: Ahri","isDeletable":true}])",
       5,
       {},
       {},
       "client_error",
       {"GET " + kPages, "GET " + kInventory}},
      {"pages answered 404", "", 2, {}, {}, "client_error", {"GET " + kPages}},
      {"pages answered with an object",
       R"({"id":1,"name":"A"})",
       2,
       {},
       {},
       "client_error",
       {"GET " + kPages}},
      {"no editable page, owned 0",
       R"([{"id":1,"name":"Fixed"}])",
       0,
       {},
       {},
       "client_error",
       {"GET " + kPages, "GET " + kInventory}},
      {"no editable page, owned 0, replace id given",
       R"([{"id":1,"name":"Fixed"}])",
       0,
       {},
       1,
       "invalid_request",
       {"GET " + kPages, "GET " + kInventory}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fakes::FakeLeagueClient fresh;
    slot.set({"secret", fresh.port()});
    // An empty pages string leaves the route unset, which the row list names a 404.
    if (!row.pages.empty()) fresh.set_json_route(kPages, row.pages);
    fresh.set_json_route(kInventory, "{\"ownedPageCount\":" + std::to_string(row.owned) + "}");
    // Each write line is split at its first space into method and path.
    for (const auto& [line, route] : row.writes) {
      const auto blank = line.find(' ');
      fresh.set_route(line.substr(0, blank), line.substr(blank + 1), route);
    }
    auto request = ahri();
    request.replacePageId = row.replace_id;
    auto result = import(request);
    EXPECT_EQ(result.ok() ? write_import_result(result.value())
                          : std::string(command_error_word(result.error())),
              row.answer);
    std::vector<std::string> sent;
    for (const auto& r : fresh.requests()) sent.push_back(r.method + " " + r.target);
    EXPECT_EQ(sent, row.sent);
  }
}

TEST_F(RuneImport, WritesTheDeletedPageBackWhenTheNewOneFails) {
  // The page that gets replaced is also the page written back, so its listed object, with its
  // extra fields, must come back intact.
  pages(R"([{"isDeletable":true,"id":12,"name":"Larkspiral: Ahri","selectedPerkIds":[1,2],
             "primaryStyleId":8000,"subStyleId":8200,"lastModified":4}])",
        1);
  fake.set_route("DELETE", kPages + "/12", FakeRoute{204, ""});
  // Both the new page and the write-back hit this route, and the result is ClientError.
  fake.set_route("POST", kPages, FakeRoute{500, ""});

  auto result = import();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), CommandErrorKind::ClientError);
  const auto requests = fake.requests();
  ASSERT_EQ(sent(), (std::vector<std::string>{"GET " + kPages, "GET " + kInventory,
                                              "DELETE " + kPages + "/12", "POST " + kPages,
                                              "POST " + kPages}));
  // The last body is the deleted page as it was listed, keys sorted, and not the new page.
  EXPECT_EQ(requests.back().body,
            R"({"id":12,"isDeletable":true,"lastModified":4,"name":"Larkspiral: Ahri",)"
            R"("primaryStyleId":8000,"selectedPerkIds":[1,2],"subStyleId":8200})");
}

// A DELETE that fails may still have been carried out (an answer that does not read, a time-out):
// the page is written back when the client no longer lists it, and only then.
TEST_F(RuneImport, AFailedDeleteWritesThePageBackWhenItIsGone) {
  const std::string listed = R"([{"isDeletable":true,"id":12,"name":"Larkspiral: Ahri",)"
                             R"("selectedPerkIds":[1,2],"lastModified":4}])";
  struct Row {
    const char* what;
    FakeRoute delete_answer;
    std::string listed_after;
    bool written_back;
  };
  // An unreadable second listing counts as the page being gone, so it is written back; a listing
  // that still shows the page blocks the write-back.
  const std::vector<Row> rows = {
      {"2xx that does not read, page gone", {200, "<html>"}, "[]", true},
      {"500, page gone", {500, ""}, "[]", true},
      {"500, page still there", {500, ""}, listed, false},
      {"2xx that does not read, list unreadable afterwards", {200, "<html>"}, "{}", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    testing::ClientFixture fresh;
    // The first GET lists the page; the second, made after the DELETE, answers with the row's
    // listing.
    fresh.fake.set_route_sequence("GET", kPages, {FakeRoute{200, listed}, FakeRoute{200, row.listed_after}});
    fresh.fake.set_json_route(kInventory, R"({"ownedPageCount":1})");
    fresh.fake.set_route("DELETE", kPages + "/12", row.delete_answer);
    // The write-back succeeds, yet the import still reports ClientError because its own page was
    // not created.
    fresh.fake.set_route("POST", kPages, FakeRoute{200, "{}"});
    auto result = run_awaitable(lcu_import_runes(fresh.slot, ahri(), fresh.gate, fresh.root()));
    EXPECT_EQ(result.error(), CommandErrorKind::ClientError);
    std::vector<std::string> expected = {"GET " + kPages, "GET " + kInventory,
                                         "DELETE " + kPages + "/12", "GET " + kPages};
    if (row.written_back) expected.push_back("POST " + kPages);
    EXPECT_EQ(fresh.sent(), expected);
    if (row.written_back) {
      EXPECT_EQ(fresh.fake.requests().back().body,
                R"({"id":12,"isDeletable":true,"lastModified":4,"name":"Larkspiral: Ahri",)"
                R"("selectedPerkIds":[1,2]})");
    }
  }
}

TEST_F(RuneImport, NothingToWriteBackWhenTheDeleteFoundNoPage) {
  pages(R"([{"id":12,"name":"Larkspiral: Ahri","isDeletable":true}])", 1);
  fake.set_route("POST", kPages, FakeRoute{500, ""});  // DELETE answers 404 by default
  EXPECT_EQ(import().error(), CommandErrorKind::ClientError);
  // Two GETs, the DELETE and one POST, so the 404 DELETE left nothing to restore and no second
  // POST follows.
  EXPECT_EQ(sent().size(), 4u);
}

TEST_F(RuneImport, FailingOrSilentClientIsAClientError) {
  fake.set_route("GET", kPages, FakeRoute{500, ""});
  EXPECT_EQ(import().error(), CommandErrorKind::ClientError);
  // The listing is delayed 9 s; the import must give up before 8 s, so the client's time limit is
  // shorter than that.
  fake.set_route("GET", kPages, FakeRoute{200, "[]", 9s});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(import().error(), CommandErrorKind::ClientError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);  // cut off before the answer
}

TEST_F(RuneImport, InvalidRequestsSendNothing) {
  std::vector<RunePageRequest> bad;
  auto r = ahri();
  r.perkIds.pop_back();  // eight
  bad.push_back(r);
  r = ahri();
  r.perkIds.push_back(8000);  // ten
  bad.push_back(r);
  // The rows require exactly nine perk ids, each above 0, and two styles that are each above 0 and
  // differ. The champion name must not be blank or made of control characters.
  for (std::int64_t perk : {0, -5}) {
    r = ahri();
    r.perkIds[4] = perk;
    bad.push_back(r);
  }
  for (auto [primary, sub] : {std::pair{8100, 8100}, {0, 8300}, {8100, -1}}) {
    r = ahri();
    r.primaryStyleId = primary;
    r.subStyleId = sub;
    bad.push_back(r);
  }
  for (const char* name : {"   ", "\x01\x02"}) {
    r = ahri();
    r.championName = name;
    bad.push_back(r);
  }
  for (const auto& request : bad) {
    auto result = import(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(command_error_word(result.error()), "invalid_request");
  }
  // Every one of these was refused before any request reached the client.
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(RuneImport, WithoutAConnectionEvenABadPageIsNotConnected) {
  slot.clear();
  auto request = ahri();
  // Eight perks would be invalid_request, but the missing connection is reported first.
  request.perkIds.pop_back();
  EXPECT_EQ(command_error_word(import(request).error()), "not_connected");
}

}  // namespace
}  // namespace lark::lcu
