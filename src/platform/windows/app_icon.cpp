/*
 * Loads the program's icon resource at the size the system reports for two metrics, falling back
 * to 32 pixels.
 */
#include "platform/windows/app_icon.hpp"

namespace lark::platform::windows {

HICON load_app_icon(int width_metric, int height_metric) {
  int width = GetSystemMetrics(width_metric);
  int height = GetSystemMetrics(height_metric);
  // A metric that fails returns 0, so the icon is then loaded at 32 by 32.
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                       MAKEINTRESOURCEW(kAppIconResource), IMAGE_ICON, width,
                                       height, LR_DEFAULTCOLOR));
}

}  // namespace lark::platform::windows
