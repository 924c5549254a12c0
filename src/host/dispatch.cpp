/*
 * Maps a page's command name to a Command through a name table and then answers it.
 * dispatch_command runs synchronous commands at once through run_sync, which reads arguments with
 * find_arg and the typed readers and takes state from the DispatchEnv. The four asynchronous
 * commands get their body from async_body and run in a detached coroutine, run_async, which calls
 * respond after its try block. Unknown names return false without responding, so the caller
 * answers them. An exception in either path becomes an error answer instead of leaving the
 * dispatch.
 */
#include "host/dispatch.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "host/shell_state.hpp"

namespace lark::host {
namespace {

// One row of the name table; the view points at a string literal, so the constexpr array owns no
// storage.
struct Entry {
  std::string_view name;
  Command command;
};

// Grouped by length in bytes; within one length in the order they are compared.
constexpr std::array kCommands{
    Entry{"lcu_replay", Command::lcu_replay},
    Entry{"save_export", Command::save_export},
    Entry{"session_load", Command::session_load},
    Entry{"session_store", Command::session_store},
    Entry{"session_clear", Command::session_clear},
    Entry{"live_own_items", Command::live_own_items},
    Entry{"set_tray_labels", Command::set_tray_labels},
    Entry{"lcu_import_runes", Command::lcu_import_runes},
    Entry{"lcu_import_items", Command::lcu_import_items},
    Entry{"set_close_to_tray", Command::set_close_to_tray},
    Entry{"lcu_local_identity", Command::lcu_local_identity},
};

// Built at compile time from kCommands, so command_names() lists the names in the table's order
// without a second list kept by hand.
constexpr auto kCommandNames = [] {
  std::array<std::string_view, kCommands.size()> out{};
  for (std::size_t i = 0; i < kCommands.size(); ++i) out[i] = kCommands[i].name;
  return out;
}();

// An absent key and an explicit JSON null both count as missing, so {"contents": null} is refused
// like {}. A non-object `args` gives nullptr for every key.
const nlohmann::json* find_arg(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

// A string argument, or the rejection text in `error`.
std::optional<std::string> read_string(const nlohmann::json& args, std::string_view command,
                                       const char* key, std::string& error) {
  const auto* value = find_arg(args, key);
  if (value == nullptr || !value->is_string()) {
    error = invalid_argument_text(command, key, "a string");
    return std::nullopt;
  }
  return value->get<std::string>();
}

// An absent key, a null or a non-boolean value gets the same invalid-argument text; 1 and "true"
// are refused.
std::optional<bool> read_bool(const nlohmann::json& args, std::string_view command,
                              const char* key, std::string& error) {
  const auto* value = find_arg(args, key);
  if (value == nullptr || !value->is_boolean()) {
    error = invalid_argument_text(command, key, "a boolean");
    return std::nullopt;
  }
  return value->get<bool>();
}

// The command's page name is found again by scanning kCommands so that error texts can name it.
// `error` is filled only by the reader that failed.
Answer run_sync(Command command, const nlohmann::json& args, DispatchEnv& env) {
  std::string error;
  const auto name = [command] {
    for (const auto& e : kCommands) {
      if (e.command == command) return e.name;
    }
    return std::string_view{};
  }();
  switch (command) {
    case Command::lcu_replay: {
      // A null env.state and an unregistered ReplaySource give the same missing-state text.
      auto latest = env.state ? env.state->get<ReplaySource>() : nullptr;
      if (!latest) return Answer::error(missing_state_text(name, "latest"));
      return Answer::success(latest->replay_json());
    }
    case Command::save_export: {
      auto contents = read_string(args, name, "contents", error);
      if (!contents) return Answer::error(error);
      return save_export(env.export_env, *contents);
    }
    case Command::session_load:
      // A missing secret store answers the same "store_error" word as a failing store, so the page
      // sees one failure word.
      if (env.secrets == nullptr) return Answer::error("store_error");
      return session_load(*env.secrets);
    case Command::session_store: {
      // The argument is checked before the store, so a bad or missing token gives the
      // invalid-argument text even when no store exists.
      auto token = read_string(args, name, "token", error);
      if (!token) return Answer::error(error);
      if (env.secrets == nullptr) return Answer::error("store_error");
      return session_store(*env.secrets, *token);
    }
    case Command::session_clear:
      if (env.secrets == nullptr) return Answer::error("store_error");
      return session_clear(*env.secrets);
    case Command::set_tray_labels: {
      auto show = read_string(args, name, "show", error);
      if (!show) return Answer::error(error);
      auto quit = read_string(args, name, "quit", error);
      if (!quit) return Answer::error(error);
      // Both labels are read before anything is applied, so a bad `quit` leaves the `show` label
      // unchanged.
      auto labels = env.state ? env.state->get<TrayLabels>() : nullptr;
      if (!labels) return Answer::error(missing_state_text(name, "labels"));
      apply_tray_labels(*labels, *show, *quit);
      return Answer::null();
    }
    case Command::set_close_to_tray: {
      auto enabled = read_bool(args, name, "enabled", error);
      if (!enabled) return Answer::error(error);
      auto flag = env.state ? env.state->get<CloseToTray>() : nullptr;
      if (!flag) return Answer::error(missing_state_text(name, "state"));
      flag->on.store(*enabled, std::memory_order_relaxed);
      return Answer::null();
    }
    // Reached by the asynchronous commands if they are ever passed here; they answer the not-found
    // text.
    default:
      return Answer::error(command_not_found_text(name));
  }
}

// Called only after is_async has passed, so the default case stands for lcu_local_identity.
const AsyncCommandBody& async_body(Command command, const AsyncCommands& table) {
  switch (command) {
    case Command::live_own_items:
      return table.live_own_items;
    case Command::lcu_import_items:
      return table.lcu_import_items;
    case Command::lcu_import_runes:
      return table.lcu_import_runes;
    default:
      return table.lcu_local_identity;
  }
}

// Takes the call, the body and the state by value, so the coroutine frame owns them and nothing
// refers back to the DispatchEnv once the task runs.
boost::asio::awaitable<void> run_async(Command command, CommandCall call,
                                       AsyncCommandBody body,
                                       std::shared_ptr<ManagedState> state) {
  Answer answer;
  try {
    // With an empty slot, an import command whose args lack "request" gets the invalid-argument
    // text first. For example, lcu_import_items with {} is refused for "request", and with
    // {"request":{}} it answers that it is not available.
    if (body) {
      answer = co_await body(call.args, std::move(state));
    } else if ((command == Command::lcu_import_items || command == Command::lcu_import_runes) &&
               find_arg(call.args, "request") == nullptr) {
      answer = Answer::error(invalid_argument_text(call.name, "request", "an object"));
    } else {
      answer = Answer::error(not_yet_available_text(call.name));
    }
  } catch (...) {
    // A task never dies silently: whatever escaped the body is the call's failure.
    answer = Answer::error("client_error");
  }
  // Outside the try, so respond runs once whether the body answered or threw.
  call.respond(std::move(answer));
}

}  // namespace

std::span<const std::string_view> command_names() { return kCommandNames; }

// The shortest name, "lcu_replay", has 10 bytes and the longest, "lcu_local_identity", has 18. Any
// other length is refused before the scan, so this bound must grow if a longer or shorter command
// is added.
std::optional<Command> find_command(std::string_view name) {
  if (name.size() < 10 || name.size() > 18) return std::nullopt;
  for (const auto& entry : kCommands) {
    if (entry.name.size() == name.size() && entry.name == name) return entry.command;
  }
  return std::nullopt;
}

// The four commands that have slots in AsyncCommands; every other command goes through run_sync.
bool is_async(Command command) {
  return command == Command::live_own_items || command == Command::lcu_import_items ||
         command == Command::lcu_import_runes || command == Command::lcu_local_identity;
}

std::string not_yet_available_text(std::string_view command) {
  return "Command " + std::string(command) + " is not available in this build";
}

bool dispatch_command(CommandCall call, DispatchEnv& env) {
  auto command = find_command(call.name);
  if (!command) return false;
  if (is_async(*command)) {
    // Nothing of the call is read before the task runs.
    auto body = async_body(*command, env.async_commands);
    boost::asio::co_spawn(env.tasks, run_async(*command, std::move(call), std::move(body), env.state),
                          boost::asio::detached);
    return true;
  }
  Answer answer;
  try {
    // The synchronous path answers on the calling thread before dispatch_command returns.
    answer = run_sync(*command, call.args, env);
  } catch (...) {
    // Only resource exhaustion gets here; the call is still answered, with its command's word.
    switch (*command) {
      // Each fallback word matches the word that command's own failure path already uses, so the
      // page handles one vocabulary.
      case Command::save_export:
        answer = Answer::error("write_failed");
        break;
      case Command::session_load:
      case Command::session_store:
      case Command::session_clear:
        answer = Answer::error("store_error");
        break;
      default:
        // For example, a failing set_tray_labels answers "Command set_tray_labels failed".
        answer = Answer::error("Command " + call.name + " failed");
    }
  }
  call.respond(std::move(answer));
  return true;
}

}  // namespace lark::host
