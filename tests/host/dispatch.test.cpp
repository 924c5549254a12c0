/*
 * Tests for dispatch_command and find_command. A fake secret store, fake tray labels and a fixed
 * replay source are registered in a ManagedState. Harness::call dispatches one call, then drains
 * the io_context, so both synchronous answers and answers from tasks posted to env.tasks are
 * collected through the Responder. The tests cover argument errors, missing state, async commands
 * (including thrown exceptions) and client commands run without a connection.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "host/dispatch.hpp"
#include "host/shell_state.hpp"

using namespace lark::host;

namespace {

// Counts every access, so a test can show that a refused call never touched the store.
struct CountingStore : SecretStore {
  int touched = 0;
  Read read() override { return ++touched, Read{Status::not_found, {}}; }
  Status write(std::string_view) override { return ++touched, Status::ok; }
  Status erase() override { return ++touched, Status::not_found; }
};

// Starts with visible defaults. set_tray_labels overwrites them, so a test reads the result from
// these fields.
struct Labels : TrayLabels {
  std::string show = "Larkspiral", quit = "Quit / Salir";
  void set_show_text(const std::string& t) override { show = t; }
  void set_quit_text(const std::string& t) override { quit = t; }
};

// Always answers "[]", so a working lcu_replay answers "[]".
struct FixedReplay : ReplaySource {
  std::string replay_json() override { return "[]"; }
};

struct Harness {
  boost::asio::io_context io;
  CountingStore store;
  std::shared_ptr<ManagedState> state = std::make_shared<ManagedState>();
  std::shared_ptr<CloseToTray> flag = std::make_shared<CloseToTray>();
  std::shared_ptr<Labels> labels = std::make_shared<Labels>();
  DispatchEnv env;

  // Passing false leaves the ManagedState empty, so commands that need state answer with
  // missing_state_text.
  explicit Harness(bool register_state = true) {
    if (register_state) {
      state->manage<ReplaySource>(std::make_shared<FixedReplay>());
      state->manage(flag);
      state->manage<TrayLabels>(labels);
    }
    env.state = state;
    env.secrets = &store;
    // No downloads folder, so save_export with valid contents answers no_downloads_folder.
    env.export_env.downloads_folder = [] { return std::nullopt; };
    // Async commands are posted to this executor and run only when `io` runs.
    env.tasks = io.get_executor();
  }

  // Dispatches one call, runs any task, and returns every answer it got.
  std::pair<bool, std::vector<Answer>> call(const std::string& name, nlohmann::json args) {
    std::vector<Answer> answers;
    bool handled = dispatch_command(
        CommandCall{name, std::move(args), Responder([&](Answer a) { answers.push_back(a); })},
        env);
    // After run() returns, the io_context stays stopped, and a later run() would return at once
    // without running the new task. restart() is what lets each call's task run.
    io.restart();
    io.run();
    return {handled, answers};
  }
};

// The JSON string literal of `s`: host texts come back as JSON strings, quotes and escapes
// included.
std::string text(const std::string& s) { return nlohmann::json(s).dump(); }

}  // namespace

// Matching is exact: case, a trailing space, a prefix, a suffix and plugin names all miss.
TEST(Dispatch, RecognisesExactlyTheElevenNames) {
  for (const char* name :
       {"lcu_replay", "save_export", "session_load", "session_store", "session_clear",
        "live_own_items", "set_tray_labels", "lcu_import_runes", "lcu_import_items",
        "set_close_to_tray", "lcu_local_identity"}) {
    EXPECT_TRUE(find_command(name).has_value()) << name;
  }
  for (const char* name : {"lcu_replay ", "LCU_REPLAY", "Lcu_replay", "lcu_repla", "lcu_replay_",
                           "session_loaf", "lcu_local_identity1", "", "plugin:event|listen"}) {
    EXPECT_FALSE(find_command(name).has_value()) << name;
  }
  Harness h;
  // An unknown name is not handled and gets no answer.
  auto [handled, answers] = h.call("lcu_replay ", nlohmann::json::object());
  EXPECT_FALSE(handled);
  EXPECT_TRUE(answers.empty());  // the bridge answers unknown names, not the dispatch
}

// Each case gets a fresh Harness, so no state carries over from one case to the next. `value` only
// has to appear somewhere in the answer.
TEST(Dispatch, ArgumentTable) {
  struct Case {
    std::string name;
    nlohmann::json args;
    bool ok;
    std::string value;  // the answer, or a fragment of the host text
  };
  const auto obj = nlohmann::json::object();
  const std::vector<Case> cases = {
      {"lcu_replay", obj, true, "[]"},
      {"session_store", obj, false, "`token`"},
      {"session_store", {{"token", nullptr}}, false, "`token`"},
      {"session_store", {{"token", 42}}, false, "`token`"},
      {"session_load", {{"unrelated", 1}}, true, "null"},
      {"session_clear", obj, true, "null"},
      {"save_export", obj, false, "`contents`"},
      {"save_export", {{"contents", nlohmann::json::array()}}, false, "`contents`"},
      {"save_export", {{"contents", "{}"}}, false, "no_downloads_folder"},
      {"set_close_to_tray", {{"enabled", "true"}}, false, "`enabled`"},
      {"set_close_to_tray", {{"enabled", 1}}, false, "`enabled`"},
      {"set_tray_labels", {{"show", "A"}}, false, "`quit`"},
      {"set_tray_labels", {{"quit", "B"}}, false, "`show`"},
      {"set_tray_labels", {{"show", 1}, {"quit", "B"}}, false, "`show`"},
      {"lcu_import_runes", obj, false, "`request`"},
      {"lcu_import_items", {{"request", nullptr}}, false, "`request`"},
  };
  for (const auto& c : cases) {
    Harness h;
    auto [handled, answers] = h.call(c.name, c.args);
    EXPECT_TRUE(handled) << c.name;
    ASSERT_EQ(answers.size(), 1u) << c.name << " " << c.args.dump();
    EXPECT_EQ(answers[0].ok, c.ok) << c.name << " " << c.args.dump();
    EXPECT_NE(answers[0].value.find(c.value), std::string::npos)
        << c.name << " " << c.args.dump() << " -> " << answers[0].value;
    // Every refused session_store case must fail before the store is read or written.
    if (c.name == "session_store") {
      EXPECT_EQ(h.store.touched, 0);
    }
  }
}

// A string "false" is refused and leaves the flag on. Only a real boolean changes it.
TEST(Dispatch, BadArgumentsLeaveStateAlone) {
  Harness h;
  h.call("set_close_to_tray", {{"enabled", true}});
  EXPECT_TRUE(h.flag->on);
  h.call("set_close_to_tray", {{"enabled", "false"}});
  EXPECT_TRUE(h.flag->on);
  h.call("set_close_to_tray", {{"enabled", false}});
  EXPECT_FALSE(h.flag->on);

  // A 50-character show label is cut to 40, and an empty quit label is accepted as it is.
  auto [handled, answers] = h.call("set_tray_labels", {{"show", std::string(50, 'x')}, {"quit", ""}});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value, "null");
  EXPECT_EQ(h.labels->show, std::string(40, 'x'));
  EXPECT_EQ(h.labels->quit, "");
}

TEST(Dispatch, MissingStateIsTheHostText) {
  // Nothing is registered, so each command names the state key it looked for: "latest", "state" or
  // "labels".
  Harness h(false);
  for (const auto& [name, args, key] : std::vector<std::tuple<std::string, nlohmann::json, std::string>>{
           {"lcu_replay", nlohmann::json::object(), "latest"},
           {"set_close_to_tray", {{"enabled", true}}, "state"},
           {"set_tray_labels", {{"show", "a"}, {"quit", "b"}}, "labels"}}) {
    auto [handled, answers] = h.call(name, args);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, text(missing_state_text(name, key)));
  }
}

// dispatch_command only posts async commands and returns true; their bodies run later in the
// io_context. An exception thrown inside a body becomes a failing "client_error" answer, and an
// async slot that was never set answers not_yet_available_text.
TEST(Dispatch, AsyncCommandsRunAsTasksAndEveryExceptionIsAnAnswer) {
  Harness h;
  int runs = 0;
  h.env.async_commands.live_own_items = [&](const nlohmann::json&, std::shared_ptr<ManagedState>)
      -> boost::asio::awaitable<Answer> {
    ++runs;
    co_return Answer::success("[1001]");
  };
  h.env.async_commands.lcu_local_identity = [](const nlohmann::json&, std::shared_ptr<ManagedState>)
      -> boost::asio::awaitable<Answer> {
    throw std::runtime_error("boom");
    co_return Answer::null();
  };

  // Nothing runs before the task does: the dispatch only reports the call as handled.
  std::vector<Answer> answers;
  auto respond = Responder([&](Answer a) { answers.push_back(a); });
  EXPECT_TRUE(dispatch_command(CommandCall{"live_own_items", {}, respond}, h.env));
  EXPECT_TRUE(dispatch_command(CommandCall{"live_own_items", {}, respond}, h.env));
  // Both calls are reported as handled, but neither body has run yet.
  EXPECT_EQ(runs, 0);
  // This io_context has never run, so no restart() is needed before run().
  h.io.run();
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].value, "[1001]");

  auto [handled, failed] = h.call("lcu_local_identity", nlohmann::json::object());
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_FALSE(failed[0].ok);
  EXPECT_EQ(failed[0].value, "\"client_error\"");

  // A slot that is still empty answers a clear host text.
  auto [h2, pending] = h.call("lcu_import_runes", {{"request", nlohmann::json::object()}});
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].value, text(not_yet_available_text("lcu_import_runes")));
}

#include "host/client_commands.hpp"
#include "lcu/connection_slot.hpp"

// With client_commands installed but no connection slot, a valid request answers the missing
// "slot" text. With an empty slot, a bad `request` argument names the argument, and valid requests
// answer "not_connected".
TEST(Dispatch, ClientCommandsReadStateThenRequestAndNeedAConnection) {
  // Nine perk ids and two different style ids, the shape the rune page check accepts.
  const nlohmann::json runes = {{"championName", "Ahri"},
                                {"primaryStyleId", 8100},
                                {"subStyleId", 8300},
                                {"perkIds", {8112, 8126, 8138, 8135, 8345, 8347, 5008, 5008, 5002}},
                                {"replacePageId", nullptr}};
  const nlohmann::json items = {
      {"championId", 103},
      {"championName", "Ahri"},
      {"blocks", {{{"name", "Start"}, {"itemIds", {1056, 2003}}}}}};
  {
    Harness h;  // no connection slot registered
    h.env.async_commands = client_commands();
    auto [handled, answers] = h.call("lcu_import_runes", {{"request", runes}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, text(missing_state_text("lcu_import_runes", "slot")));
  }
  Harness h;
  h.state->manage(std::make_shared<lark::lcu::LcuConnectionSlot>());
  h.env.async_commands = client_commands();
  struct Case {
    std::string name;
    nlohmann::json args;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"lcu_import_runes", nlohmann::json::object(), "`request`"},
      {"lcu_import_runes", {{"request", "page"}}, "`request`"},
      {"lcu_import_runes", {{"request", runes}}, "\"not_connected\""},
      {"lcu_import_items", {{"request", nullptr}}, "`request`"},
      {"lcu_import_items", {{"request", items}}, "\"not_connected\""},
      {"lcu_local_identity", nlohmann::json::object(), "\"not_connected\""},
  };
  for (const auto& c : cases) {
    auto [handled, answers] = h.call(c.name, c.args);
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_FALSE(answers[0].ok);
    EXPECT_NE(answers[0].value.find(c.value), std::string::npos) << c.name << " -> " << answers[0].value;
  }
}
