#include "lcu/supervisor.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <exception>

namespace lark::lcu {

namespace asio = boost::asio;

std::chrono::seconds lcu_backoff_wait(std::uint64_t failure_count) {
  const std::uint64_t index = failure_count == 0 ? 0 : failure_count - 1;
  return index < BACKOFF_SECS.size() ? BACKOFF_SECS[index] : BACKOFF_SECS.back();
}

asio::awaitable<void> receive_lcu_events(LcuMessageSource& source,
                                         const LcuPublishContext& context) {
  while (true) {
    LcuMessage message = co_await source.next_message();
    switch (message.kind) {
      case LcuMessage::Kind::Text: {
        RouteResult routed = parse_wamp_event(message.text);
        if (routed.outcome == RouteResult::Outcome::event && routed.event) {
          publish_lcu_event(context, std::move(*routed.event));
        }
        break;  // ignored frames and reader failures are dropped
      }
      case LcuMessage::Kind::Binary:
        break;
      case LcuMessage::Kind::Closed:
      case LcuMessage::Kind::Failed:
        co_return;
    }
  }
}

bool lcu_client_gone(const std::optional<LcuCredentials>& seen, const LcuCredentials& tried,
                     bool found_through_lockfile) {
  if (seen) return *seen != tried;
  return found_through_lockfile;
}

namespace {

// A hook that throws counts as finding nothing (discovery) or as a failed session: the
// supervisor never ends on a failure.
std::optional<LcuCredentials> discover(const std::function<std::optional<LcuCredentials>()>& find) {
  try {
    return find ? find() : std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

// Waits `wait`, and ends early once the client that was tried has gone (the next pass then looks
// at once): a client restarted on another port or password is tried without waiting out the step.
asio::awaitable<void> back_off(const LcuSupervisorDeps& deps, std::chrono::seconds wait,
                               const std::function<bool()>& client_gone) {
  if (!client_gone) {
    co_await deps.sleep(wait);
    co_return;
  }
  while (wait.count() > 0 && !client_gone()) {
    const std::chrono::seconds step = std::min(wait, LCU_LOCKFILE_WATCH_INTERVAL);
    co_await deps.sleep(step);
    wait -= step;
  }
}

std::chrono::steady_clock::time_point clock_now(const LcuSupervisorDeps& deps) {
  return deps.now ? deps.now() : std::chrono::steady_clock::now();
}

}  // namespace

asio::awaitable<void> run_lcu_supervisor(LcuPublishContext context,
                                         std::shared_ptr<LcuConnectionSlot> slot,
                                         LcuSupervisorDeps deps) {
  std::uint32_t pass_count = 0;
  std::uint64_t failure_count = 0;
  bool searching_sent = false;

  while (true) {
    const std::uint32_t pass = pass_count;
    std::optional<LcuCredentials> credentials = discover(deps.find_lockfile);
    const bool found_through_lockfile = credentials.has_value();
    if (!credentials && pass % PROCESS_SCAN_PERIOD == 0) {
      credentials = discover(deps.find_client_process);
    }
    ++pass_count;

    if (!credentials) {
      if (!searching_sent) {
        publish_lcu_event(context, LcuEvent::status(LcuStatus::searching));
        searching_sent = true;
      }
      co_await deps.sleep(SEARCH_INTERVAL_SECS);
      continue;
    }

    // Whether the client tried on this pass has gone, by its lockfile (unwatched: never).
    std::function<bool()> client_gone;
    if (deps.watch_lockfile) {
      client_gone = [&] {
        return lcu_client_gone(discover(deps.watch_lockfile), *credentials, found_through_lockfile);
      };
    }
    LcuSessionProgress progress;
    // The page may send a command the moment it sees "connected": the slot is filled first.
    progress.on_connected = [&] { set_lcu_connection(*slot, *credentials); };
    progress.client_gone = client_gone;
    std::unique_ptr<LcuMessageSource> source;
    try {
      auto opened = co_await deps.connect(context, *credentials, progress);
      if (opened) source = std::move(opened).value();
    } catch (...) {
      source.reset();  // counted as a failed session below
    }

    if (!source) {
      ++failure_count;
      if (progress.connected_published) {
        // The page saw "connected": end that state, and search visibly again.
        clear_lcu_connection(*slot);
        publish_lcu_event(context, LcuEvent::status(LcuStatus::disconnected));
        searching_sent = false;
      } else if (!searching_sent) {
        // A lockfile whose client does not answer (one left by a client that has gone) is no
        // client: the page is told that the search goes on.
        publish_lcu_event(context, LcuEvent::status(LcuStatus::searching));
        searching_sent = true;
      }
    } else {
      searching_sent = false;
      set_lcu_connection(*slot, *credentials);
      const auto opened_at = clock_now(deps);
      try {
        co_await receive_lcu_events(*source, context);
      } catch (...) {
        // A failing read ends the session like a close.
      }
      source.reset();
      clear_lcu_connection(*slot);
      publish_lcu_event(context, LcuEvent::status(LcuStatus::disconnected));
      // Only a session that lasted resets the back-off: one that drops every session at once
      // would otherwise be reopened every second or two for ever.
      if (clock_now(deps) - opened_at >= LCU_HEALTHY_SESSION) {
        failure_count = 0;
      } else {
        ++failure_count;
      }
    }

    co_await back_off(deps, lcu_backoff_wait(failure_count), client_gone);
    credentials.reset();
  }
}

LcuSupervisorDeps lcu_supervisor_deps(std::shared_ptr<const DiscoveryPlatform> platform,
                                      LcuSessionOptions session_options) {
  LcuSupervisorDeps deps;
  deps.find_lockfile = [platform] { return find_lockfile(*platform); };
  deps.find_client_process = [platform] { return find_client_process(*platform); };
  deps.watch_lockfile = [platform] { return find_lockfile(*platform); };
  deps.now = [] { return std::chrono::steady_clock::now(); };
  deps.connect = [session_options = std::move(session_options)](const LcuPublishContext& context,
                                                                const LcuCredentials& credentials,
                                                                LcuSessionProgress& progress)
      -> asio::awaitable<LcuResult<std::unique_ptr<LcuMessageSource>>> {
    auto opened = co_await connect_lcu_session(context, credentials, progress, session_options);
    if (!opened) co_return opened.take_error();
    co_return std::unique_ptr<LcuMessageSource>(std::move(opened).value());
  };
  deps.sleep = [](std::chrono::seconds wait) -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor, wait);
    boost::system::error_code ignored;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  };
  return deps;
}

void start_lcu_supervisor(asio::any_io_executor executor, LcuPublishContext context,
                          std::shared_ptr<LcuConnectionSlot> slot, LcuSupervisorDeps deps) {
  // A strand: on a pool the task may resume on any worker, but never on two at once.
  asio::co_spawn(asio::make_strand(executor),
                 run_lcu_supervisor(std::move(context), std::move(slot), std::move(deps)),
                 [](std::exception_ptr) {});
}

}  // namespace lark::lcu
