#include "platform/client_link.hpp"

#include "host/client_link.hpp"
#include "platform/shell.hpp"
#if __has_include("lcu/supervisor.hpp")
#include "lcu/supervisor.hpp"
#define LARK_HAS_SUPERVISOR 1
#endif

namespace lark::platform {
namespace {

// Carries "lcu-event" from the supervisor's thread to the page's listeners on the main loop.
class ShellEmitter : public lcu::LcuEventEmitter {
 public:
  explicit ShellEmitter(Shell& shell) : shell_(shell) {}
  void emit(std::string_view event_name, std::string payload) override {
    shell_.emit(std::string(event_name), std::move(payload));
  }

 private:
  Shell& shell_;
};

}  // namespace

void start_client_link(Shell& shell) {
  auto link = host::register_client_link_state(shell.state());
  lcu::LcuPublishContext publish{std::make_shared<ShellEmitter>(shell), link.latest};
#ifdef LARK_HAS_SUPERVISOR
  lcu::start_lcu_supervisor(shell.tasks(), std::move(publish), link.slot);
#else
  (void)publish;
#endif
}

}  // namespace lark::platform
