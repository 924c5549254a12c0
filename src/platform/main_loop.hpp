#pragma once
// Hands work to the GTK main loop from any thread.
#include <functional>

namespace lark::platform {

void post_to_main(std::function<void()> work);

}  // namespace lark::platform
