#pragma once
// The host side of the page's built-in facility calls ("plugin:<facility>|<command>") for the
// autostart, updater, process and resources facilities. No GUI: the host passes what it needs in
// `FacilityContext` and gets each answer through a completion callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "facilities/autostart.hpp"
#include "facilities/process.hpp"
#include "facilities/task_runner.hpp"
#include "facilities/updater.hpp"

namespace lark::facilities {

struct FacilityContext {
  std::shared_ptr<AutostartEntry> autostart;  // none: the facility answers with an error
  std::shared_ptr<Updater> updater;
  // Where the updater's network work runs; the host shuts it down when the program quits.
  std::shared_ptr<TaskRunner> tasks = std::make_shared<TaskRunner>();
  // Delivers one progress-channel record ({"index","message"} or {"index","end":true}) to the
  // page's callback; called from a worker thread, so the host must carry it to its main thread.
  std::function<void(std::uint64_t callback_id, nlohmann::json record)> send_to_callback;
  // Replaces the process with a new start of the program; returns only on failure, with why.
  std::function<std::string()> restart = [] { return std::string("restart is not available"); };
  // Ends the process with the given code.
  std::function<void(int)> exit = [](int code) { std::exit(code); };
};

// One command that a facility of this entry serves.
struct FacilityCommand {
  std::string_view facility;
  std::string_view command;
};

// Every command this entry serves, declared beside its handler: the host's page-call check builds
// its table from this list, so what is checked and what is served cannot drift apart.
std::span<const FacilityCommand> served_facility_commands();

// True when some command of `facility` is served here.
bool handles_facility(std::string_view facility);

// The callback id of a progress-channel argument, written "__CHANNEL__:<id>".
std::optional<std::uint64_t> read_channel_reference(const nlohmann::json& argument);

// Runs one facility command. `done` is called exactly once: at once for the autostart, process
// and resources facilities, from the task runner's thread for the updater's network work.
void handle_facility_command(std::shared_ptr<FacilityContext> context, std::string_view facility,
                             std::string_view command, const nlohmann::json& args,
                             std::function<void(FacilityResult)> done);

}  // namespace lark::facilities
