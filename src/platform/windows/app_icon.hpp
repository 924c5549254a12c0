#pragma once
// The program file's icon group 32512, the source of the window's and the tray's image.
#include <windows.h>

#include "config/window_icon_windows.hpp"

namespace lark::platform::windows {

inline constexpr int kAppIconResource = config::kAppIconResource;

// The icon at the system's size for `width_metric`/`height_metric` (a size of 0 or less becomes
// 32); null when the program file has no such icon. The caller destroys it.
HICON load_app_icon(int width_metric, int height_metric);

}  // namespace lark::platform::windows
