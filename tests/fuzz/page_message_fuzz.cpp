// A page's call through the host's bridge: the message reader, the configuration's call check,
// the command dispatch with its argument readers (the client commands run against a client link
// that is not connected, so nothing leaves the process), and the built-in facilities.
// Input: message text, then optionally NUL + page address, NUL + window label.
//  - a call is answered at most once, and exactly once when it carried the right key from the
//    host's own page;
//  - every script sent back to the page carries one valid JSON value.
#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "config/permissions/access.hpp"
#include "config/permissions/catalog.hpp"
#include "facilities/facilities.hpp"
#include "fuzz_support.hpp"
#include "host/bridge.hpp"
#include "host/client_commands.hpp"
#include "host/config_check.hpp"
#include "host/dispatch.hpp"
#include "host/shell_state.hpp"
#include "lcu/connection_slot.hpp"

using namespace lark;

namespace {

constexpr std::string_view kKey = "fuzzkey";

struct NoReplay : host::ReplaySource {
  std::string replay_json() override { return "[]"; }
};
struct Labels : host::TrayLabels {
  void set_show_text(const std::string&) override {}
  void set_quit_text(const std::string&) override {}
};
struct MemorySecrets : host::SecretStore {
  std::string secret;
  bool present = false;
  Read read() override { return present ? Read{Status::ok, secret} : Read{Status::not_found, {}}; }
  Status write(std::string_view s) override {
    secret = s;
    present = true;
    return Status::ok;
  }
  Status erase() override {
    present = false;
    return Status::ok;
  }
};

struct World {
  boost::asio::io_context io;
  std::shared_ptr<host::ManagedState> state = std::make_shared<host::ManagedState>();
  MemorySecrets secrets;
  host::DispatchEnv env;
  std::shared_ptr<host::GuardedAuthority> authority = std::make_shared<host::GuardedAuthority>();
  std::shared_ptr<facilities::FacilityContext> facilities =
      std::make_shared<facilities::FacilityContext>();

  World() {
    state->manage<host::ReplaySource>(std::make_shared<NoReplay>());
    state->manage<host::TrayLabels>(std::make_shared<Labels>());
    state->manage(std::make_shared<host::CloseToTray>());
    state->manage(std::make_shared<lcu::LcuConnectionSlot>());  // never connected
    env.state = state;
    env.secrets = &secrets;
    env.export_env.downloads_folder = [] { return std::optional<std::filesystem::path>(); };
    env.tasks = io.get_executor();
    env.async_commands = host::client_commands("");
    // The live game is reached on a fixed local port; the fuzzer must not knock on it.
    env.async_commands.live_own_items = {};
    authority->authority = config::build_command_authority(config::build_permission_catalog(),
                                                           config::build_access_table());
    facilities->restart = [] { return std::string("restart is off while fuzzing"); };
    facilities->exit = [](int) {};
    facilities->send_to_callback = [](std::uint64_t, nlohmann::json) {};
  }
};

World& world() {
  static World w;
  return w;
}

// "window.__LARK_BRIDGE__.<name>(<n>,[true|false,]<json>)"
void check_script(const std::string& script) {
  const std::string_view s = script;
  std::string_view rest;
  bool answer = false;
  if (s.starts_with("window.__LARK_BRIDGE__.answer(")) {
    rest = s.substr(30);
    answer = true;
  } else {
    FUZZ_CHECK(s.starts_with("window.__LARK_BRIDGE__.callback("));
    rest = s.substr(32);
  }
  FUZZ_CHECK(rest.ends_with(")"));
  rest.remove_suffix(1);
  auto comma = rest.find(',');
  FUZZ_CHECK(comma != std::string_view::npos && comma > 0);
  for (char c : rest.substr(0, comma)) FUZZ_CHECK(c >= '0' && c <= '9');
  rest.remove_prefix(comma + 1);
  if (answer) {
    if (rest.starts_with("true,")) {
      rest.remove_prefix(5);
    } else {
      FUZZ_CHECK(rest.starts_with("false,"));
      rest.remove_prefix(6);
    }
  }
  FUZZ_CHECK(json::parse(rest).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::split_parts(fuzz::as_text(data, size), 3);
  const std::string_view text = parts[0];
  const std::string page = parts[1].empty() ? "larkspiral://localhost/" : std::string(parts[1]);
  const std::string label = parts[2].empty() ? "main" : std::string(parts[2]);

  World& w = world();
  std::vector<std::string> scripts;
  std::size_t answers = 0;
  host::PageBridge::Hooks hooks;
  hooks.check = host::config_page_call_check(w.authority, std::string(kKey));
  hooks.dispatch = [&w](host::CommandCall call) { return host::dispatch_command(std::move(call), w.env); };
  hooks.run_script = [&](std::string script) {
    if (script.starts_with("window.__LARK_BRIDGE__.answer(")) ++answers;
    scripts.push_back(std::move(script));
  };
  hooks.post_to_main = [&w](std::function<void()> f) { boost::asio::post(w.io, std::move(f)); };
  hooks.log_error = [](std::string_view) {};
  hooks.run_facility = [&w](const std::string& facility, const std::string& command,
                            const nlohmann::json& args, host::Responder respond) {
    if (!facilities::handles_facility(facility)) return false;
    facilities::handle_facility_command(
        w.facilities, facility, command, args, [respond](facilities::FacilityResult r) mutable {
          respond(r.ok ? host::Answer::success(host::write_json(r.value))
                       : host::Answer::error(r.error));
        });
    return true;
  };

  {
    host::PageBridge bridge(hooks);
    bridge.on_message(text, page, label);
    // A listener registered by this call hears one event, as the page would.
    bridge.emit("fuzz", "{\"a\":1}");
    w.io.restart();
    w.io.run();
  }

  FUZZ_CHECK(answers <= 1);
  auto message = host::read_page_message(text);
  if (message && message->key == kKey && page == "larkspiral://localhost/" && label == "main") {
    FUZZ_CHECK(answers == 1);
  }
  for (const auto& s : scripts) check_script(s);
  return 0;
}
