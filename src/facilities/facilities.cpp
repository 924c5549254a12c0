/*
 * Dispatches the page's facility calls by facility and command name through the constant table
 * kEntries, which also supplies the served-command list and the facility check. Each handler first
 * validates its JSON arguments and reports problems through done, using the fixed message formats
 * below. The autostart, process and resources handlers then act at once on the shared
 * FacilityContext. The updater handlers instead move done into the context's task runner along
 * with the work. The download commands also stream progress records to a page callback, through a
 * ChannelWriter shared by the progress sink and the completion.
 */
#include "facilities/facilities.hpp"

#include <array>

#include "json/read.hpp"

namespace lark::facilities {
namespace {

using Done = std::function<void(FacilityResult)>;
using Context = std::shared_ptr<FacilityContext>;

// Example: ("updater", "x") gives "plugin:updater|x not found".
std::string not_found(std::string_view facility, std::string_view command) {
  return "plugin:" + std::string(facility) + "|" + std::string(command) + " not found";
}

// Example: ("updater", "install", "rid", "a resource id") gives "invalid args `rid` for command
// `install` of plugin updater: expected a resource id".
std::string invalid_argument(std::string_view facility, std::string_view command,
                             std::string_view key, std::string_view expected) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "` of plugin " + std::string(facility) + ": expected " + std::string(expected);
}

// A resource id names a host resource by the same positive-integer rule as the bridge's ids.
std::optional<std::uint64_t> resource_arg(const nlohmann::json& args, const char* key) {
  // Args that are not an object and a missing key both read as no id, the same as an invalid
  // value.
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end()) return std::nullopt;
  return json::read_positive_id(*it);
}

// Numbers the messages of one channel from 0 and closes it with the next index.
struct ChannelWriter {
  // Empty when the context has no sender; records are then dropped, but the index still advances.
  std::function<void(std::uint64_t, nlohmann::json)> send_to_callback;
  std::uint64_t callback = 0;
  std::uint64_t next = 0;
  void send(nlohmann::json message) {
    if (send_to_callback) {
      send_to_callback(callback, {{"index", next}, {"message", std::move(message)}});
    }
    ++next;
  }
  // The end record carries the count of messages sent (3 after messages 0, 1 and 2) and does not
  // advance next.
  void end() {
    if (send_to_callback) send_to_callback(callback, {{"index", next}, {"end", true}});
  }
};

void autostart_command(const Context& context, std::string_view command, Done& done) {
  // Without an autostart entry every command fails, is_enabled included, rather than answering
  // false.
  if (!context->autostart) return done(FacilityResult::failure("autostart is not available"));
  if (command == "is_enabled")
    return done(FacilityResult::success(context->autostart->is_enabled()));
  // Any command other than "enable" runs disable; the three wrappers below each pass a fixed name.
  auto why = command == "enable" ? context->autostart->enable() : context->autostart->disable();
  done(why ? FacilityResult::failure(*why) : FacilityResult::success(nullptr));
}

void autostart_enable(const Context& c, const nlohmann::json&, Done& done) {
  autostart_command(c, "enable", done);
}
void autostart_disable(const Context& c, const nlohmann::json&, Done& done) {
  autostart_command(c, "disable", done);
}
void autostart_is_enabled(const Context& c, const nlohmann::json&, Done& done) {
  autostart_command(c, "is_enabled", done);
}

void updater_check(const Context& context, const nlohmann::json& args, Done& done) {
  if (!context->updater) return done(FacilityResult::failure("the updater is not available"));
  // A missing or null headers value passes, and so does an empty array. A non-empty array, an
  // object or a string is refused before any request is made.
  if (args.is_object() && args.contains("headers") && !args["headers"].is_null()) {
    // Extra request headers are not sent to the product server.
    if (!args["headers"].is_array() || !args["headers"].empty()) {
      return done(FacilityResult::failure(invalid_argument("updater", "check", "headers", "none")));
    }
  }
  // done is moved into the runner, which calls it when the check finishes; this handler does not
  // call it.
  context->tasks->spawn([updater = context->updater] { return updater->check(); },
                        std::move(done));
}

void updater_install(const Context& context, const nlohmann::json& args, Done& done) {
  if (!context->updater) return done(FacilityResult::failure("the updater is not available"));
  // Both ids must be present and positive. updateRid is checked first, so when both are missing
  // the error names updateRid.
  auto update_rid = resource_arg(args, "updateRid");
  if (!update_rid) {
    return done(FacilityResult::failure(
        invalid_argument("updater", "install", "updateRid", "a resource id")));
  }
  auto bytes_rid = resource_arg(args, "bytesRid");
  if (!bytes_rid) {
    return done(FacilityResult::failure(
        invalid_argument("updater", "install", "bytesRid", "a resource id")));
  }
  // The task captures the updater's shared_ptr and the two ids by value, not the context, so the
  // updater stays alive while the install runs.
  context->tasks->spawn(
      [updater = context->updater, u = *update_rid,
       b = *bytes_rid]() -> boost::asio::awaitable<FacilityResult> {
        co_return updater->install(u, b);
      },
      std::move(done));
}

void updater_download(const Context& context, const nlohmann::json& args, Done& done,
                      bool install) {
  const std::string_view command = install ? "download_and_install" : "download";
  if (!context->updater) return done(FacilityResult::failure("the updater is not available"));
  auto rid = resource_arg(args, "rid");
  if (!rid) {
    return done(
        FacilityResult::failure(invalid_argument("updater", command, "rid", "a resource id")));
  }
  // onEvent must be a "__CHANNEL__:<id>" string. A missing, non-string or malformed value gives
  // the same channel error.
  auto channel_id = args.is_object() && args.contains("onEvent")
                        ? read_channel_reference(args["onEvent"])
                        : std::nullopt;
  if (!channel_id) {
    return done(
        FacilityResult::failure(invalid_argument("updater", command, "onEvent", "a channel")));
  }
  // The writer is shared by the progress sink and the completion, so one index sequence runs
  // through the progress messages and the end record.
  auto channel = std::make_shared<ChannelWriter>(ChannelWriter{context->send_to_callback, *channel_id});
  ProgressSink progress = [channel](nlohmann::json message) { channel->send(std::move(message)); };
  context->tasks->spawn(
      [updater = context->updater, r = *rid, progress, install] {
        return install ? updater->download_and_install(r, progress)
                       : updater->download(r, progress);
      },
      [channel, done = std::move(done)](FacilityResult result) {
        // The end record goes out before done runs, on success and on failure alike.
        channel->end();
        done(std::move(result));
      });
}

void updater_download_only(const Context& c, const nlohmann::json& args, Done& done) {
  updater_download(c, args, done, false);
}
void updater_download_and_install(const Context& c, const nlohmann::json& args, Done& done) {
  updater_download(c, args, done, true);
}

void process_restart(const Context& context, const nlohmann::json&, Done& done) {
  // Returns only when the new start could not be made.
  done(FacilityResult::failure(context->restart()));
}

void process_exit(const Context& context, const nlohmann::json& args, Done& done) {
  std::int64_t code = 0;
  if (args.is_object() && args.contains("code")) {
    // Only an integer JSON number is accepted, so 1.5 or "1" is refused. A missing code exits with
    // 0.
    if (!args["code"].is_number_integer()) {
      return done(FacilityResult::failure(invalid_argument("process", "exit", "code", "an integer")));
    }
    code = args["code"].get<std::int64_t>();
  }
  // The 64-bit value is narrowed to int. done runs only if exit returns.
  context->exit(static_cast<int>(code));
  done(FacilityResult::success(nullptr));
}

void resources_close(const Context& context, const nlohmann::json& args, Done& done) {
  auto rid = resource_arg(args, "rid");
  if (!rid) {
    return done(
        FacilityResult::failure(invalid_argument("resources", "close", "rid", "a resource id")));
  }
  // Only updater resources are released here. An id the updater does not release, or any id when
  // there is no updater, is reported as invalid.
  if (context->updater && context->updater->release(*rid))
    return done(FacilityResult::success(nullptr));
  done(FacilityResult::failure("resource id " + std::to_string(*rid) + " is invalid"));
}

using Handler = void (*)(const Context&, const nlohmann::json&, Done&);
struct Entry {
  FacilityCommand name;
  Handler run;
};

// The served commands, each beside its handler. `process|exit` and `resources|close` are served
// but not granted to the page: the page-call check refuses them before they get here.
constexpr std::array kEntries{
    Entry{{"autostart", "disable"}, &autostart_disable},
    Entry{{"autostart", "enable"}, &autostart_enable},
    Entry{{"autostart", "is_enabled"}, &autostart_is_enabled},
    Entry{{"process", "exit"}, &process_exit},
    Entry{{"process", "restart"}, &process_restart},
    Entry{{"resources", "close"}, &resources_close},
    Entry{{"updater", "check"}, &updater_check},
    Entry{{"updater", "download"}, &updater_download_only},
    Entry{{"updater", "download_and_install"}, &updater_download_and_install},
    Entry{{"updater", "install"}, &updater_install},
};

// Copies just the names from kEntries at compile time, keeping the same order.
constexpr auto kServed = [] {
  std::array<FacilityCommand, kEntries.size()> out{};
  for (std::size_t i = 0; i < kEntries.size(); ++i) out[i] = kEntries[i].name;
  return out;
}();

}  // namespace

std::span<const FacilityCommand> served_facility_commands() { return kServed; }

// Linear scan over kEntries, so it answers true for autostart, process, resources and updater.
bool handles_facility(std::string_view facility) {
  for (const auto& e : kEntries) {
    if (e.name.facility == facility) return true;
  }
  return false;
}

std::optional<std::uint64_t> read_channel_reference(const nlohmann::json& argument) {
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  if (!argument.is_string()) return std::nullopt;
  std::string_view text = argument.get_ref<const std::string&>();
  if (!text.starts_with(kPrefix)) return std::nullopt;
  text.remove_prefix(kPrefix.size());
  // At most 19 digits keeps the value below 10^19, which fits in 64 bits, so the loop cannot
  // overflow. Leading zeros are accepted: "__CHANNEL__:007" gives 7.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + std::uint64_t(c - '0');
  }
  return value;
}

void handle_facility_command(std::shared_ptr<FacilityContext> context, std::string_view facility,
                             std::string_view command, const nlohmann::json& args,
                             std::function<void(FacilityResult)> done) {
  // The first match wins. An unknown facility or command gets "plugin:<facility>|<command> not
  // found" through done.
  for (const auto& e : kEntries) {
    if (e.name.facility == facility && e.name.command == command) {
      // Handlers take done by reference and may move it into the task runner, so it must not be
      // used after this call.
      return e.run(context, args, done);
    }
  }
  done(FacilityResult::failure(not_found(facility, command)));
}

}  // namespace lark::facilities
