/*
 * Tests for PageBridge: how page messages are read, which calls the key, origin and window checks
 * let through, and how the event facility and the other facilities answer. Recorder wires the
 * bridge's hooks into plain vectors, and its executor hook runs each posted function at once, so
 * every answer is already in `scripts` when `send` returns. Each test reads the bridge's result
 * from the script text it would run in the page.
 */
#include <gtest/gtest.h>

#include "host/bridge.hpp"

using namespace lark::host;

namespace {

// 64 characters, the same length as a key from make_invoke_key. Calls that carry any other key
// fail basic_page_call_check.
const std::string kKey(64, 'f');
// A page address under the bridge's own origin, so calls sent from it pass the origin check.
const std::string kPage = std::string(kOwnOrigin) + "/index.html";

// Keeps every script the bridge would run in the page, every error line it logs, and every command
// name that reaches the dispatch hook.
struct Recorder {
  std::vector<std::string> scripts;
  std::vector<std::string> errors;
  std::vector<std::string> dispatched;
  PageBridge bridge{PageBridge::Hooks{
      basic_page_call_check(kKey),
      [this](CommandCall call) {
        dispatched.push_back(call.name);
        // Returning false for any other name leaves the answer to the bridge, which then answers
        // "not found".
        if (call.name != "lcu_replay") return false;
        call.respond(Answer::success("[]"));
        return true;
      },
      [this](std::string s) { scripts.push_back(std::move(s)); },
      [](std::function<void()> f) { f(); },
      [this](std::string_view line) { errors.emplace_back(line); },
  }};

  // By default the message comes from the own page and the "main" window, both of which the checks
  // accept.
  void send(const nlohmann::json& msg, const std::string& page = kPage,
            const std::string& window = "main") {
    bridge.on_message(msg.dump(), page, window);
  }
};

// Builds a message with the four fields read_page_message needs. The key defaults to the right
// one, so a test has to pass a wrong key on purpose.
nlohmann::json call(int id, const std::string& cmd, nlohmann::json args = nlohmann::json::object(),
                    const std::string& key = kKey) {
  return {{"id", id}, {"cmd", cmd}, {"args", std::move(args)}, {"key", key}};
}

}  // namespace

// The id must be a positive integer (1.0 is refused), args must be an object, the key must be
// present, and nothing may follow the object.
TEST(Bridge, ReadsOnlyWellFormedCalls) {
  EXPECT_TRUE(read_page_message(call(1, "lcu_replay").dump()));
  EXPECT_FALSE(read_page_message("not json"));
  EXPECT_FALSE(read_page_message(call(0, "lcu_replay").dump()));
  EXPECT_FALSE(read_page_message(call(-1, "lcu_replay").dump()));
  EXPECT_FALSE(read_page_message(R"({"id":1.0,"cmd":"x","args":{},"key":"k"})"));
  EXPECT_FALSE(read_page_message(R"({"id":1,"cmd":"x","args":[],"key":"k"})"));
  EXPECT_FALSE(read_page_message(R"({"id":1,"cmd":"x","args":{}})"));
  EXPECT_FALSE(read_page_message(R"({"id":1,"cmd":"x","args":{},"key":"k"} x)"));
  // When a field is repeated, the last value is kept: "cmd" reads as "b".
  auto last_wins = read_page_message(R"({"id":1,"cmd":"a","cmd":"b","args":{"n":5},"key":"k"})");
  ASSERT_TRUE(last_wins);
  EXPECT_EQ(last_wins->cmd, "b");
  EXPECT_TRUE(last_wins->args.at("n").is_number_integer());
}

TEST(Bridge, OwnCommandAnsweredAndUnknownRefused) {
  Recorder r;
  r.send(call(7, "lcu_replay"));
  // The trailing space is kept, so the name misses the hook and the refusal quotes the name as
  // sent, which is why the text has two spaces.
  r.send(call(8, "lcu_replay ", {{"a", nullptr}}));
  ASSERT_EQ(r.scripts.size(), 2u);
  EXPECT_EQ(r.scripts[0], "window.__LARK_BRIDGE__.answer(7,true,[])");
  EXPECT_EQ(r.scripts[1], "window.__LARK_BRIDGE__.answer(8,false,\"Command lcu_replay  not found\")");
}

// A wrong key gets no answer and reaches no command. The one error line quotes what arrived but
// never the expected key.
TEST(Bridge, WrongKeyIsDroppedWithOneLineNamingOnlyTheReceivedKey) {
  Recorder r;
  r.send(call(1, "lcu_replay", nlohmann::json::object(), "guess"));
  EXPECT_TRUE(r.scripts.empty());
  EXPECT_TRUE(r.dispatched.empty());
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("guess"), std::string::npos);
  EXPECT_EQ(r.errors[0].find(kKey), std::string::npos);
}

TEST(Bridge, OtherOriginsAndWindowsAreRefused) {
  Recorder r;
  r.send(call(1, "lcu_replay"), "https://example.invalid/");
  // Starting with the own origin is not enough: the origin followed by ".evil" is still refused.
  r.send(call(2, "lcu_replay"), std::string(kOwnOrigin) + ".evil/x");
  // Even the event facility is refused from a window other than "main".
  r.send(call(3, "plugin:event|listen", {{"event", "lcu-event"}, {"handler", 4}}), kPage, "other");
  r.send(call(4, "plugin:process|exit", {{"code", 0}}));
  // A plugin name with no "|command" part is refused as well.
  r.send(call(5, "plugin:event"));
  EXPECT_TRUE(r.dispatched.empty());
  ASSERT_EQ(r.scripts.size(), 5u);
  EXPECT_EQ(r.scripts[0], "window.__LARK_BRIDGE__.answer(1,false,\"Command lcu_replay not allowed by ACL\")");
  EXPECT_EQ(r.scripts[3],
            "window.__LARK_BRIDGE__.answer(4,false,\"Command plugin:process|exit not allowed by ACL\")");
  EXPECT_NE(r.scripts[4].find("not allowed by ACL"), std::string::npos);
}

// listen answers with event id 1. emit then calls handler 17, with the payload embedded as it was
// given, and only for the event that was listened to. After unlisten, the same event reaches no
// callback.
TEST(Bridge, EventFacilityListensDeliversAndUnlistens) {
  Recorder r;
  r.send(call(1, "plugin:event|listen",
              {{"event", "lcu-event"}, {"target", {{"kind", "Any"}}}, {"handler", 17}}));
  ASSERT_EQ(r.scripts.size(), 1u);
  EXPECT_EQ(r.scripts[0], "window.__LARK_BRIDGE__.answer(1,true,1)");

  r.bridge.emit("lcu-event", R"({"kind":"status","status":"searching","region":null})");
  r.bridge.emit("other-event", "1");
  ASSERT_EQ(r.scripts.size(), 2u);
  EXPECT_EQ(r.scripts[1],
            "window.__LARK_BRIDGE__.callback(17,{\"event\":\"lcu-event\",\"id\":1,\"payload\":"
            "{\"kind\":\"status\",\"status\":\"searching\",\"region\":null}})");

  // Unlisten takes the eventId that listen answered with.
  r.send(call(2, "plugin:event|unlisten", {{"event", "lcu-event"}, {"eventId", 1}}));
  EXPECT_EQ(r.scripts.back(), "window.__LARK_BRIDGE__.answer(2,true,null)");
  r.bridge.emit("lcu-event", "{}");
  EXPECT_EQ(r.scripts.size(), 3u);

  // A listen call without a target or handler is refused.
  r.send(call(3, "plugin:event|listen", {{"event", "lcu-event"}}));
  EXPECT_NE(r.scripts.back().find("answer(3,false,"), std::string::npos);
  // With no facility handler, the refusal names only the part after "|".
  r.send(call(4, "plugin:updater|check"));
  EXPECT_EQ(r.scripts.back(), "window.__LARK_BRIDGE__.answer(4,false,\"Command check not found\")");
}

// 64 lowercase hex characters, and two calls give different keys.
TEST(Bridge, InvokeKeyIsFreshHex) {
  auto a = make_invoke_key();
  auto b = make_invoke_key();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// The sixth hook receives the facility and the command split from "plugin:facility|command",
// together with the args. Returning false for a facility makes the bridge refuse the call once,
// naming the command.
TEST(Bridge, OtherFacilitiesGoToTheirHandler) {
  std::vector<std::string> scripts;
  std::vector<std::pair<std::string, nlohmann::json>> seen;
  PageBridge bridge{PageBridge::Hooks{
      basic_page_call_check(kKey),
      [](CommandCall) { return false; },
      [&](std::string s) { scripts.push_back(std::move(s)); },
      [](std::function<void()> f) { f(); },
      [](std::string_view) {},
      [&](const std::string& facility, const std::string& command, const nlohmann::json& args,
          Responder respond) {
        if (facility != "updater") return false;
        seen.emplace_back(command, args);
        respond(Answer::success("{\"rid\":1}"));
        return true;
      },
  }};
  bridge.on_message(call(5, "plugin:updater|check").dump(), kPage, "main");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "check");
  EXPECT_EQ(scripts.back(), "window.__LARK_BRIDGE__.answer(5,true,{\"rid\":1})");
  // A facility the handler does not have is refused once.
  bridge.on_message(call(6, "plugin:autostart|enable").dump(), kPage, "main");
  EXPECT_EQ(scripts.back(), "window.__LARK_BRIDGE__.answer(6,false,\"Command enable not found\")");
  EXPECT_EQ(scripts.size(), 2u);
  // Progress records reach the page's callback.
  bridge.callback_sender()(9, "{\"index\":0,\"end\":true}");
  EXPECT_EQ(scripts.back(), "window.__LARK_BRIDGE__.callback(9,{\"index\":0,\"end\":true})");
}
