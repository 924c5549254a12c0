#pragma once
// The command dispatch: recognises the program's eleven commands by exact name, reads their
// arguments and managed state, runs the synchronous ones at once on the calling (main) thread and
// the asynchronous ones as detached tasks on the task pool. Every handled call is answered once.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "host/answer.hpp"
#include "host/local_commands.hpp"
#include "host/managed_state.hpp"

namespace lark::host {

enum class Command {
  lcu_replay,
  save_export,
  session_load,
  session_store,
  session_clear,
  live_own_items,
  set_tray_labels,
  lcu_import_runes,
  lcu_import_items,
  set_close_to_tray,
  lcu_local_identity,
};

// The names of the eleven commands, as the page sends them.
std::span<const std::string_view> command_names();

// Exact, byte-for-byte match by length first; nothing for any other text.
std::optional<Command> find_command(std::string_view name);
bool is_async(Command command);

// The replay buffer as the `lcu_replay` command reads it (registered as managed state `latest`).
class ReplaySource {
 public:
  virtual ~ReplaySource() = default;
  // The catch-up answer: a compact JSON array of the buffered events, "[]" when empty.
  virtual std::string replay_json() = 0;
};

struct CommandCall {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  Responder respond;
};

// An asynchronous command's body: reads its own arguments and state, runs on the task pool, and
// returns its answer (error words as Answer::error). Exceptions are turned into an answer.
using AsyncCommandBody = std::function<boost::asio::awaitable<Answer>(
    const nlohmann::json& args, std::shared_ptr<ManagedState> state)>;

// The client commands' slots: filled where those commands are built; an empty slot answers a
// clear host text once its arguments were read.
struct AsyncCommands {
  AsyncCommandBody live_own_items;
  AsyncCommandBody lcu_import_items;
  AsyncCommandBody lcu_import_runes;
  AsyncCommandBody lcu_local_identity;
};

struct DispatchEnv {
  std::shared_ptr<ManagedState> state;
  SecretStore* secrets = nullptr;
  ExportEnv export_env;
  boost::asio::any_io_executor tasks;
  AsyncCommands async_commands;
};

// Returns false for a name that is no command: the call is then answered by the bridge.
bool dispatch_command(CommandCall call, DispatchEnv& env);

std::string not_yet_available_text(std::string_view command);

}  // namespace lark::host
