#pragma once
// The host side of the page's built-in facility calls ("plugin:<facility>|<command>") for the
// autostart, updater and process facilities. No GUI: the host passes what it needs in
// `FacilityContext` and gets each answer through a completion callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "facilities/autostart.hpp"
#include "facilities/process.hpp"
#include "facilities/updater.hpp"

namespace lark::facilities {

struct FacilityContext {
  std::shared_ptr<AutostartEntry> autostart;  // none: the facility answers with an error
  std::shared_ptr<Updater> updater;
  // Delivers one progress-channel record ({"index","message"} or {"index","end":true}) to the
  // page's callback; called from a worker thread, so the host must carry it to its main thread.
  std::function<void(std::uint64_t callback_id, nlohmann::json record)> send_to_callback;
  // Replaces the process with a new start of the program; returns only on failure, with why.
  std::function<std::string()> restart = [] { return exec_restart(current_restart_command()); };
  // Ends the process with the given code.
  std::function<void(int)> exit = [](int code) { std::exit(code); };
};

// The facilities this entry answers: "autostart", "updater", "process", "resources".
bool handles_facility(std::string_view facility);

// The callback id of a progress-channel argument, written "__CHANNEL__:<id>".
std::optional<std::uint64_t> read_channel_reference(const nlohmann::json& argument);

// Runs one facility command. `done` is called exactly once: at once for the autostart facility,
// from a worker thread for the updater's network work. `context` must outlive the call.
void handle_facility_command(std::shared_ptr<FacilityContext> context, std::string_view facility,
                             std::string_view command, const nlohmann::json& args,
                             std::function<void(FacilityResult)> done);

}  // namespace lark::facilities
