#pragma once
// What the window "main" tells the child window that holds its web view.
#include <windows.h>

namespace lark::platform::windows {

// Sent to the content child when the main window has moved on the screen: a view that draws
// pop-ups (a list box's drop-down) places them from the parent's position.
inline constexpr UINT kParentMovedMessage = WM_APP + 0x40;

}  // namespace lark::platform::windows
