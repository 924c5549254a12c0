#pragma once
// One program per user session. The first start owns the session's instance; a later start asks
// that one to show its window (a minimized start leaves it as it is) and ends with 0, so the
// autostart at log-on and a start from the menu never make two windows, two tray icons and two
// client links that import over each other.
// Linux: a well-known name on the session bus with the freedesktop `Activate` method. Windows: a
// mutex in the session's namespace and a message-only window that takes a registered message.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lark::platform {

class SingleInstance {
 public:
  // `activation_token`: the desktop's start-up token of the later start, when it had one (Linux),
  // so the window may take the focus; empty otherwise.
  using ShowRequest = std::function<void(const std::string& activation_token)>;

  struct Impl;
  explicit SingleInstance(std::unique_ptr<Impl> impl);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Serves later starts on the main loop from now on; a request that came while the program was
  // still starting is served once, here. Main thread only.
  void serve(ShowRequest show);
  // Gives the instance up so that a program started now becomes the session's one (a restart);
  // `reclaim` takes it back when that start failed. Callable from any thread.
  void release();
  void reclaim();

 private:
  std::unique_ptr<Impl> impl_;
};

struct InstanceClaim {
  // Set: this start is the session's one and goes on. A claim that cannot be made at all (no
  // session bus) gives one too, after a warning: the program then runs without the check.
  std::unique_ptr<SingleInstance> instance;
  // Otherwise how this start ends: 0 once the running one was asked (or, for a minimized start,
  // left alone); 1 when it did not answer, with a line on standard error.
  int exit_code = 0;
};

// Claims the session's instance named `identifier`, on the main thread before any window is made.
// `args` are the process arguments: "--minimized" among them leaves a running program as it is;
// any other argument is ignored.
InstanceClaim claim_single_instance(const std::string& identifier,
                                    const std::vector<std::string>& args);

}  // namespace lark::platform
