/*
 * Connects the League client supervisor to the shell. The registered link state supplies the
 * replay buffer and connection slot, ShellEmitter forwards the supervisor's events to the shell's
 * emit, and the supervisor runs on the shell's task pool with a session that trusts the given
 * root.
 */
#include "platform/client_link.hpp"

#include "host/client_link.hpp"
#include "lcu/supervisor.hpp"
#include "platform/shell.hpp"

namespace lark::platform {
namespace {

// Carries "lcu-event" from the supervisor's thread to the page's listeners on the main loop.
class ShellEmitter : public lcu::LcuEventEmitter {
 public:
  explicit ShellEmitter(Shell& shell) : shell_(shell) {}
  void emit(std::string_view event_name, std::string payload) override {
    // The name is copied into a string because the view may not outlive this call.
    shell_.emit(std::string(event_name), std::move(payload));
  }

 private:
  Shell& shell_;
};

}  // namespace

void start_client_link(Shell& shell, std::string trusted_pem, long quiet_limit_ms) {
  auto link = host::register_client_link_state(shell.state());
  lcu::LcuPublishContext publish{std::make_shared<ShellEmitter>(shell), link.latest};
  lcu::LcuSessionOptions session;
  session.trusted_pem = std::move(trusted_pem);
  // Zero or negative keeps the session's default quiet limit.
  if (quiet_limit_ms > 0) session.websocket.quiet = std::chrono::milliseconds(quiet_limit_ms);
  lcu::start_lcu_supervisor(shell.tasks(), std::move(publish), link.slot,
                            lcu::lcu_supervisor_deps(lcu::system_discovery_platform(), session));
}

}  // namespace lark::platform
