#pragma once
// The main thread's event loop (GTK on Linux, the Win32 message loop on Windows).
#include <functional>

namespace lark::platform {

// Hands work to the main loop from any thread; it runs there, never inline.
void post_to_main(std::function<void()> work);

// Runs the loop on the calling (main) thread until `quit_main_loop`.
void run_main_loop();
// Ends a running loop; nothing when none runs.
void quit_main_loop();

}  // namespace lark::platform
