/*
 * Reads a page's call text into a PageMessage, asks the configured check what to do with it, and
 * routes it to the bridge's own event facility, another built-in facility or the command dispatch.
 * Each route answers through a one-shot Responder whose answer becomes a script, and the running
 * of that script is posted to the main thread, so answers from worker threads reach the page
 * there. Event listeners live in EventListeners, and emit runs one callback script per listener
 * directly, so it needs the main thread. The file also makes the per-launch invoke key and the
 * default check, which compares keys without an early exit.
 */
#include "host/bridge.hpp"

#include "json/json.hpp"
#include "json/read.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace lark::host {

std::optional<PageMessage> read_page_message(std::string_view text) {
  // The strict reader: exact integer tokens, the last of a repeated key, nothing after the value.
  auto parsed = json::parse(text);
  // Unparsable text or a top-level value that is not an object yields nothing, and on_message then
  // answers nothing, since there is no id to answer.
  if (!parsed || !parsed->is_object()) return std::nullopt;
  nlohmann::json& value = *parsed;
  PageMessage message;
  auto id = value.find("id");
  auto cmd = value.find("cmd");
  auto key = value.find("key");
  // An id that read_positive_id does not accept rejects the whole message.
  if (id == value.end() || !json::read_positive_id(*id)) return std::nullopt;
  if (cmd == value.end() || !cmd->is_string()) return std::nullopt;
  if (key == value.end() || !key->is_string()) return std::nullopt;
  message.id = *json::read_positive_id(*id);
  message.cmd = cmd->get<std::string>();
  message.key = key->get<std::string>();
  auto args = value.find("args");
  // Absent args keep the default empty object; present args that are not an object, such as an
  // array, reject the message.
  if (args != value.end()) {
    if (!args->is_object()) return std::nullopt;
    message.args = std::move(*args);
  }
  return message;
}

std::string answer_script(std::uint64_t id, const Answer& answer) {
  // The answer's value is already JSON text and is spliced in unquoted; for example, id 7 with an
  // error "x" gives window.__LARK_BRIDGE__.answer(7,false,"x").
  return "window.__LARK_BRIDGE__.answer(" + std::to_string(id) + "," +
         (answer.ok ? "true" : "false") + "," + answer.value + ")";
}

std::string callback_script(std::uint64_t callback_id, std::string_view value_json) {
  return "window.__LARK_BRIDGE__.callback(" + std::to_string(callback_id) + "," +
         std::string(value_json) + ")";
}

bool is_own_origin(std::string_view page_url) {
  // The character after the origin must be '/' or nothing, so a URL that only extends the origin's
  // host text, such as the origin followed by ".other", is not own.
  if (!page_url.starts_with(kOwnOrigin)) return false;
  auto rest = page_url.substr(kOwnOrigin.size());
  return rest.empty() || rest.front() == '/';
}

std::string make_invoke_key() {
  std::array<unsigned char, 32> bytes{};
  // RAND_bytes reports success with 1; any other result throws, so no key is built from unfilled
  // bytes.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no random bytes for the invoke key");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(64);
  // Each byte gives two hex digits, high nibble first; for example 0xA7 gives "a7", so 32 bytes
  // give 64 characters.
  for (auto b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 0xF];
  }
  return key;
}

std::uint64_t EventListeners::listen(const std::string& event, std::uint64_t handler) {
  // Ids come from one counter shared by all events and are never reused, so an id alone names one
  // registration.
  const auto id = next_id_++;
  by_event_[event].push_back({id, handler});
  return id;
}

void EventListeners::unlisten(const std::string& event, std::uint64_t event_id) {
  auto it = by_event_.find(event);
  if (it == by_event_.end()) return;
  // An unknown event or id removes nothing and is not reported.
  std::erase_if(it->second, [&](const Listener& l) { return l.event_id == event_id; });
  // Empty lists are erased, so the map holds only events that still have listeners.
  if (it->second.empty()) by_event_.erase(it);
}

std::vector<EventListeners::Listener> EventListeners::listeners(const std::string& event) const {
  auto it = by_event_.find(event);
  if (it == by_event_.end()) return {};
  // The list is returned by value, so the caller's loop is not affected by later listen or
  // unlisten calls.
  return it->second;
}

Responder PageBridge::responder_for(std::uint64_t id) {
  // The two hooks are copied into the closure, so the responder does not refer to the bridge; the
  // script is built on the answering thread and only its running is posted.
  auto run_script = hooks_.run_script;
  auto post = hooks_.post_to_main;
  return Responder([id, run_script, post](Answer answer) {
    auto script = answer_script(id, answer);
    post([run_script, script = std::move(script)]() mutable { run_script(std::move(script)); });
  });
}

void PageBridge::on_message(std::string_view text, std::string_view page_url,
                            std::string_view window_label) {
  auto message = read_page_message(text);
  if (!message) return;  // not a call of the bridge's form: nothing to answer
  auto outcome = hooks_.check(message->cmd, message->key, page_url, window_label);
  switch (outcome.kind) {
    case CheckOutcome::Kind::drop:
      // A dropped call is never answered, only logged when it carries a line and a logger is set.
      if (!outcome.text.empty() && hooks_.log_error) hooks_.log_error(outcome.text);
      return;
    case CheckOutcome::Kind::refuse:
      responder_for(message->id)(Answer::error(outcome.text));
      return;
    case CheckOutcome::Kind::run_builtin: {
      auto respond = responder_for(message->id);
      // The event facility is served by the bridge itself; every other facility goes to
      // run_facility, and a false result or a missing hook answers "Command <command> not found".
      if (outcome.facility == "event") {
        run_event_facility(*message, outcome.command, std::move(respond));
      } else if (hooks_.run_facility &&
                 hooks_.run_facility(outcome.facility, outcome.command, message->args, respond)) {
        // answered by the facility, now or later
      } else {
        respond(Answer::error(command_not_found_text(outcome.command)));
      }
      return;
    }
    case CheckOutcome::Kind::run_own: {
      auto respond = responder_for(message->id);
      // The name is copied first because message->cmd is moved into the CommandCall below and the
      // fallback still needs it.
      const auto name = message->cmd;
      // The dispatch answers what it recognises; an unknown name is refused here, once.
      auto fallback = respond;
      if (!hooks_.dispatch(CommandCall{message->cmd, std::move(message->args), std::move(respond)})) {
        fallback(Answer::error(command_not_found_text(name)));
      }
      return;
    }
  }
}

void PageBridge::run_event_facility(const PageMessage& message, const std::string& command,
                                    Responder respond) {
  const auto& args = message.args;
  // Yields nothing for an absent key or a value that is not a string.
  auto text_arg = [&](const char* key) -> std::optional<std::string> {
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto uint_arg = [&](const char* key) -> std::optional<std::uint64_t> {
    auto it = args.find(key);
    if (it == args.end()) return std::nullopt;
    // Yields nothing for an absent key or a value that read_positive_id does not accept.
    return json::read_positive_id(*it);
  };
  const auto& cmd = message.cmd;
  if (command == "listen") {
    auto event = text_arg("event");
    if (!event) return respond(Answer::error(invalid_argument_text(cmd, "event", "a string")));
    auto handler = uint_arg("handler");
    if (!handler) {
      return respond(Answer::error(invalid_argument_text(cmd, "handler", "a callback id")));
    }
    const auto id = listeners_.listen(*event, *handler);
    // The listener id is answered as a bare JSON number.
    return respond(Answer::success(std::to_string(id)));
  }
  if (command == "unlisten") {
    auto event = text_arg("event");
    if (!event) return respond(Answer::error(invalid_argument_text(cmd, "event", "a string")));
    auto event_id = uint_arg("eventId");
    if (!event_id) {
      return respond(Answer::error(invalid_argument_text(cmd, "eventId", "an event id")));
    }
    listeners_.unlisten(*event, *event_id);
    // Null is answered even when nothing was registered under that event and id.
    return respond(Answer::null());
  }
  if (command == "emit" || command == "emit_to") {
    auto event = text_arg("event");
    if (!event) return respond(Answer::error(invalid_argument_text(cmd, "event", "a string")));
    auto payload = args.find("payload");
    // emit and emit_to are served alike, delivering to this bridge's listeners; an absent payload
    // is sent as JSON null, a present one is written again as compact JSON.
    emit(*event, payload == args.end() ? "null" : write_json(*payload));
    // The answer is sent only after the listeners' callback scripts have run.
    return respond(Answer::null());
  }
  // Any other command of the event facility, such as "foo", is answered "Command foo not found".
  respond(Answer::error(command_not_found_text(command)));
}

std::function<void(std::uint64_t, std::string)> PageBridge::callback_sender() const {
  // Captures copies of the two hooks only; the script is built on the calling thread and only its
  // running is posted to the main thread.
  return [run_script = hooks_.run_script, post = hooks_.post_to_main](std::uint64_t callback_id,
                                                                       std::string value_json) {
    auto script = callback_script(callback_id, value_json);
    post([run_script, script = std::move(script)]() mutable { run_script(std::move(script)); });
  };
}

void PageBridge::emit(std::string_view event, std::string_view payload_json) {
  // The event name is written as a JSON string once and reused for every listener.
  const auto event_text = write_json(nlohmann::json(std::string(event)));
  for (const auto& listener : listeners_.listeners(std::string(event))) {
    // For example, event "tick", listener id 3, handler 9 and payload 5 give
    // callback(9,{"event":"tick","id":3,"payload":5}).
    std::string value = "{\"event\":" + event_text + ",\"id\":" +
                        std::to_string(listener.event_id) + ",\"payload\":" +
                        std::string(payload_json) + "}";
    // Run directly rather than posted, which is why emit must be called on the main thread.
    hooks_.run_script(callback_script(listener.handler, value));
  }
}

namespace {

constexpr std::array<std::string_view, 12> kGrantedBuiltins{
    "plugin:autostart|disable", "plugin:autostart|enable",  "plugin:autostart|is_enabled",
    "plugin:event|emit",        "plugin:event|emit_to",     "plugin:event|listen",
    "plugin:event|unlisten",    "plugin:process|restart",   "plugin:updater|check",
    "plugin:updater|download",  "plugin:updater|download_and_install",
    "plugin:updater|install",
};

bool keys_equal(std::string_view a, std::string_view b) {
  // Differing lengths return at once; otherwise every byte pair is XOR-accumulated without an
  // early exit, so the time taken does not depend on where the first mismatch lies.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

}  // namespace

PageCallCheck basic_page_call_check(std::string expected_key) {
  return [expected_key = std::move(expected_key)](std::string_view cmd, std::string_view key,
                                                  std::string_view page_url,
                                                  std::string_view window_label) {
    CheckOutcome out;
    const bool local = is_own_origin(page_url);
    // The key is checked before the origin, so a wrong key is dropped even from the own origin.
    if (!keys_equal(key, expected_key)) {
      out.kind = CheckOutcome::Kind::drop;
      // Only the received key is named: the expected one is this launch's secret.
      out.text = "page call with a wrong invoke key dropped; received key: " +
                 write_json(nlohmann::json(std::string(key.substr(0, 128))));
      return out;
    }
    const bool granted = local && window_label == kMainWindowLabel &&
                         std::find(kGrantedBuiltins.begin(), kGrantedBuiltins.end(), cmd) !=
                             kGrantedBuiltins.end();
    constexpr std::string_view prefix = "plugin:";
    // Own commands pass only from the own origin; from any other origin they fall through to the
    // refusal.
    if (!cmd.starts_with(prefix)) {
      if (local) {
        out.kind = CheckOutcome::Kind::run_own;
        return out;
      }
    } else if (granted) {
      // For example, "plugin:updater|download" gives facility "updater" and command "download"; a
      // command without '|' would leave the command empty.
      auto rest = cmd.substr(prefix.size());
      auto bar = rest.find('|');
      out.kind = CheckOutcome::Kind::run_builtin;
      out.facility = std::string(rest.substr(0, bar));
      out.command = bar == std::string_view::npos ? std::string()
                                                  : std::string(rest.substr(bar + 1));
      return out;
    }
    // Reached by plugin commands that are not granted here and by own commands from other origins.
    out.kind = CheckOutcome::Kind::refuse;
    out.text = "Command " + std::string(cmd) + " not allowed by ACL";
    return out;
  };
}

}  // namespace lark::host
