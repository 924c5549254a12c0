#pragma once
// The host side of the page bridge, without any web view: reading a page's call, checking it,
// routing it to the event facility or the command dispatch, and writing the scripts that carry
// answers and event deliveries back to the page.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/own_origin.hpp"
#include "host/dispatch.hpp"

namespace lark::host {

using config::kOwnOrigin;
inline constexpr std::string_view kMainWindowLabel = "main";

// The event facility's commands, served by the bridge itself ("plugin:event|<command>").
inline constexpr std::array<std::string_view, 4> kEventCommands{"listen", "unlisten", "emit",
                                                                "emit_to"};

struct PageMessage {
  std::uint64_t id = 0;
  std::string cmd;
  nlohmann::json args = nlohmann::json::object();
  std::string key;
};

// `{"id":<positive integer>,"cmd":<text>,"args":<object>,"key":<text>}`; nothing when unreadable.
std::optional<PageMessage> read_page_message(std::string_view text);

std::string answer_script(std::uint64_t id, const Answer& answer);
std::string callback_script(std::uint64_t callback_id, std::string_view value_json);

// True for a page that the host serves itself (the own scheme and host, any path).
bool is_own_origin(std::string_view page_url);

// A fresh per-launch invoke key: 32 bytes from the system's CSPRNG as 64 lowercase hex digits.
std::string make_invoke_key();

// What the page-call check decided for one call.
struct CheckOutcome {
  enum class Kind { run_own, run_builtin, refuse, drop } kind = Kind::drop;
  std::string facility;  // run_builtin: e.g. "event"
  std::string command;   // run_builtin: e.g. "listen"
  std::string text;      // refuse: the refusal text; drop: the line for the error output
};

using PageCallCheck = std::function<CheckOutcome(
    std::string_view cmd, std::string_view key, std::string_view page_url,
    std::string_view window_label)>;

// Listeners of host events registered by pages ("plugin:event|listen").
class EventListeners {
 public:
  struct Listener {
    std::uint64_t event_id;
    std::uint64_t handler;
  };
  std::uint64_t listen(const std::string& event, std::uint64_t handler);
  void unlisten(const std::string& event, std::uint64_t event_id);
  std::vector<Listener> listeners(const std::string& event) const;

 private:
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::vector<Listener>, std::less<>> by_event_;
};

class PageBridge {
 public:
  struct Hooks {
    PageCallCheck check;
    // The command dispatch; false when the name is no command.
    std::function<bool(CommandCall)> dispatch;
    // Runs a script in the page; called on the main thread only.
    std::function<void(std::string)> run_script;
    // Runs a function on the main thread (answers of tasks arrive from worker threads).
    std::function<void(std::function<void()>)> post_to_main;
    // One line on the error output.
    std::function<void(std::string_view)> log_error;
    // The other built-in facilities (autostart, updater, process): false when it has no such
    // facility, and the call is refused here.
    std::function<bool(const std::string& facility, const std::string& command,
                       const nlohmann::json& args, Responder respond)>
        run_facility;
  };

  explicit PageBridge(Hooks hooks) : hooks_(std::move(hooks)) {}

  // One call from the page, on the main thread.
  void on_message(std::string_view text, std::string_view page_url,
                  std::string_view window_label);

  // Hands values to page callbacks (a progress channel's records); the sender is callable from
  // any thread and does not refer to the bridge itself.
  std::function<void(std::uint64_t callback_id, std::string value_json)> callback_sender() const;

  // Delivers an event to the page's listeners of that name; main thread only.
  void emit(std::string_view event, std::string_view payload_json);

  const EventListeners& listeners() const { return listeners_; }

 private:
  void run_event_facility(const PageMessage& message, const std::string& command,
                          Responder respond);
  Responder responder_for(std::uint64_t id);

  Hooks hooks_;
  EventListeners listeners_;
};

// The check used until the configuration supplies its own: own commands pass from the own origin,
// the twelve granted built-in commands pass from the own origin in window "main", a wrong key is
// dropped, every other call is refused.
PageCallCheck basic_page_call_check(std::string expected_key);

}  // namespace lark::host
