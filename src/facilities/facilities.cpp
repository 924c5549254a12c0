#include "facilities/facilities.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <thread>

namespace lark::facilities {
namespace {

std::string not_found(std::string_view facility, std::string_view command) {
  return "plugin:" + std::string(facility) + "|" + std::string(command) + " not found";
}

std::string invalid_argument(std::string_view facility, std::string_view command,
                             std::string_view key, std::string_view expected) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "` of plugin " + std::string(facility) + ": expected " + std::string(expected);
}

std::optional<std::uint64_t> uint_arg(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

// Runs the updater's work on a thread of its own with a private event loop, so the host's main
// thread never waits on the network.
void run_detached(std::function<boost::asio::awaitable<FacilityResult>()> work,
                  std::function<void(FacilityResult)> done) {
  std::thread([work = std::move(work), done = std::move(done)]() mutable {
    std::optional<FacilityResult> result;
    {
      boost::asio::io_context ioc;
      boost::asio::co_spawn(
          ioc, [&]() -> boost::asio::awaitable<void> { result = co_await work(); },
          [&](std::exception_ptr failure) {
            if (!failure) return;
            try {
              std::rethrow_exception(failure);
            } catch (const std::exception& e) {
              result = FacilityResult::failure(e.what());
            } catch (...) {
              result = FacilityResult::failure("the update failed");
            }
          });
      ioc.run();
      work = nullptr;
    }
    // Everything of the request is gone before the answer goes out.
    done(result ? std::move(*result) : FacilityResult::failure("the update failed"));
  }).detach();
}

// Numbers the messages of one channel from 0 and closes it with the next index.
struct ChannelWriter {
  std::shared_ptr<FacilityContext> context;
  std::uint64_t callback = 0;
  std::uint64_t next = 0;
  void send(nlohmann::json message) {
    if (context->send_to_callback) {
      context->send_to_callback(callback, {{"index", next}, {"message", std::move(message)}});
    }
    ++next;
  }
  void end() {
    if (context->send_to_callback)
      context->send_to_callback(callback, {{"index", next}, {"end", true}});
  }
};

void run_autostart(FacilityContext& context, std::string_view command,
                   const std::function<void(FacilityResult)>& done) {
  if (command != "is_enabled" && command != "enable" && command != "disable") {
    return done(FacilityResult::failure(not_found("autostart", command)));
  }
  if (!context.autostart) return done(FacilityResult::failure("autostart is not available"));
  if (command == "is_enabled")
    return done(FacilityResult::success(context.autostart->is_enabled()));
  auto why = command == "enable" ? context.autostart->enable() : context.autostart->disable();
  done(why ? FacilityResult::failure(*why) : FacilityResult::success(nullptr));
}

void run_updater(std::shared_ptr<FacilityContext> context, std::string_view command,
                 const nlohmann::json& args, std::function<void(FacilityResult)> done) {
  auto updater = context->updater;
  if (command != "check" && command != "download" && command != "download_and_install" &&
      command != "install") {
    return done(FacilityResult::failure(not_found("updater", command)));
  }
  if (!updater) return done(FacilityResult::failure("the updater is not available"));
  if (command == "check") {
    if (args.is_object() && args.contains("headers") && !args["headers"].is_null()) {
      // Extra request headers are not sent to the product server.
      if (!args["headers"].is_array() || !args["headers"].empty()) {
        return done(
            FacilityResult::failure(invalid_argument("updater", command, "headers", "none")));
      }
    }
    return run_detached([updater] { return updater->check(); }, std::move(done));
  }
  if (command == "install") {
    auto update_rid = uint_arg(args, "updateRid");
    if (!update_rid) {
      return done(FacilityResult::failure(
          invalid_argument("updater", command, "updateRid", "a resource id")));
    }
    auto bytes_rid = uint_arg(args, "bytesRid");
    if (!bytes_rid) {
      return done(FacilityResult::failure(
          invalid_argument("updater", command, "bytesRid", "a resource id")));
    }
    return run_detached(
        [updater, u = *update_rid, b = *bytes_rid]() -> boost::asio::awaitable<FacilityResult> {
          co_return updater->install(u, b);
        },
        std::move(done));
  }
  auto rid = uint_arg(args, "rid");
  if (!rid)
    return done(
        FacilityResult::failure(invalid_argument("updater", command, "rid", "a resource id")));
  auto channel_id = args.is_object() && args.contains("onEvent")
                        ? read_channel_reference(args["onEvent"])
                        : std::nullopt;
  if (!channel_id) {
    return done(
        FacilityResult::failure(invalid_argument("updater", command, "onEvent", "a channel")));
  }
  auto channel = std::make_shared<ChannelWriter>(ChannelWriter{context, *channel_id});
  ProgressSink progress = [channel](nlohmann::json message) { channel->send(std::move(message)); };
  const bool install = command == "download_and_install";
  run_detached(
      [updater, r = *rid, progress, install] {
        return install ? updater->download_and_install(r, progress)
                       : updater->download(r, progress);
      },
      [channel, done = std::move(done)](FacilityResult result) {
        channel->end();
        done(std::move(result));
      });
}

void run_process(FacilityContext& context, std::string_view command, const nlohmann::json& args,
                 const std::function<void(FacilityResult)>& done) {
  if (command == "restart") {
    // Returns only when the new start could not be made.
    return done(FacilityResult::failure(context.restart()));
  }
  if (command == "exit") {
    std::int64_t code = 0;
    if (args.is_object() && args.contains("code")) {
      if (!args["code"].is_number_integer()) {
        return done(
            FacilityResult::failure(invalid_argument("process", command, "code", "an integer")));
      }
      code = args["code"].get<std::int64_t>();
    }
    context.exit(static_cast<int>(code));
    return done(FacilityResult::success(nullptr));
  }
  done(FacilityResult::failure(not_found("process", command)));
}

}  // namespace

bool handles_facility(std::string_view facility) {
  return facility == "autostart" || facility == "updater" || facility == "process" ||
         facility == "resources";
}

std::optional<std::uint64_t> read_channel_reference(const nlohmann::json& argument) {
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  if (!argument.is_string()) return std::nullopt;
  std::string_view text = argument.get_ref<const std::string&>();
  if (!text.starts_with(kPrefix)) return std::nullopt;
  text.remove_prefix(kPrefix.size());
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
  if (facility == "autostart") return run_autostart(*context, command, done);
  if (facility == "updater") return run_updater(std::move(context), command, args, std::move(done));
  if (facility == "process") return run_process(*context, command, args, done);
  if (facility == "resources" && command == "close") {
    auto rid = uint_arg(args, "rid");
    if (!rid)
      return done(
          FacilityResult::failure(invalid_argument("resources", command, "rid", "a resource id")));
    if (context->updater && context->updater->release(*rid))
      return done(FacilityResult::success(nullptr));
    return done(FacilityResult::failure("resource id " + std::to_string(*rid) + " is invalid"));
  }
  done(FacilityResult::failure(not_found(facility, command)));
}

}  // namespace lark::facilities
