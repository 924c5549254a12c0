#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "lcu/connection_slot.hpp"
#include "lcu/discovery.hpp"
#include "lcu/error.hpp"
#include "lcu/league_root.hpp"
#include "lcu/replay_buffer.hpp"
#include "lcu/session.hpp"
#include "lcu/websocket.hpp"

namespace lark::lcu {

inline constexpr std::chrono::seconds SEARCH_INTERVAL_SECS{2};
inline constexpr std::uint32_t PROCESS_SCAN_PERIOD = 5;
inline constexpr std::array<std::chrono::seconds, 5> BACKOFF_SECS{
    std::chrono::seconds{1}, std::chrono::seconds{2}, std::chrono::seconds{5},
    std::chrono::seconds{10}, std::chrono::seconds{30}};

// A session must stay up this long to count as healthy and reset the back-off; a client that drops
// every session sooner climbs the back-off table as if its sessions had failed.
inline constexpr std::chrono::seconds LCU_HEALTHY_SESSION{30};

// The wait after `failure_count` failed or short sessions in a row (0: after a healthy one).
std::chrono::seconds lcu_backoff_wait(std::uint64_t failure_count);

// Whether the lockfile as `seen` now shows that the client that was `tried` has gone: it names
// another client, or nothing where it named the tried one. A client that only the process list
// showed has no lockfile to lose: for it, only a lockfile that names another client counts.
bool lcu_client_gone(const std::optional<LcuCredentials>& seen, const LcuCredentials& tried,
                     bool found_through_lockfile);

// What the supervisor does to the world, injectable so its schedule can be tested in virtual time.
struct LcuSupervisorDeps {
  std::function<std::optional<LcuCredentials>()> find_lockfile;
  std::function<std::optional<LcuCredentials>()> find_client_process;
  // Opens a session; `progress` tells whether "connected" went out before a failure.
  std::function<boost::asio::awaitable<LcuResult<std::unique_ptr<LcuMessageSource>>>(
      const LcuPublishContext&, const LcuCredentials&, LcuSessionProgress&)>
      connect;
  // Waits whole seconds (the clock of the schedule).
  std::function<boost::asio::awaitable<void>(std::chrono::seconds)> sleep;
  // The time now, on the clock that `sleep` moves: measures how long a session stayed up.
  std::function<std::chrono::steady_clock::time_point()> now;
  // The lockfile as the waits watch it (the back-off, the session's pause between region reads),
  // so a client that has gone or started anew ends them at once; none: the waits are not watched.
  std::function<std::optional<LcuCredentials>()> watch_lockfile;
};

// This machine's discovery, real sessions trusting `trusted_pem` (the League root unless a test
// or a developer tool passes another) and the runtime's steady timer.
LcuSupervisorDeps lcu_supervisor_deps(
    std::shared_ptr<const DiscoveryPlatform> platform = system_discovery_platform(),
    LcuSessionOptions session_options = {});

// Reads the WebSocket until it closes or fails, publishing every event of a followed resource in
// frame order. Binary messages and frames that are not events or do not read are dropped.
boost::asio::awaitable<void> receive_lcu_events(LcuMessageSource& source,
                                                const LcuPublishContext& context);

// The one long-running task of the client link: search, open a session, fill the slot while it
// lives, back off, and again, forever. It reports and logs nothing. "searching" goes out once per
// search period, also while a client found on disk does not answer.
boost::asio::awaitable<void> run_lcu_supervisor(LcuPublishContext context,
                                                std::shared_ptr<LcuConnectionSlot> slot,
                                                LcuSupervisorDeps deps = lcu_supervisor_deps());

// Starts `run_lcu_supervisor` once, detached, on the executor.
void start_lcu_supervisor(boost::asio::any_io_executor executor, LcuPublishContext context,
                          std::shared_ptr<LcuConnectionSlot> slot,
                          LcuSupervisorDeps deps = lcu_supervisor_deps());

}  // namespace lark::lcu
