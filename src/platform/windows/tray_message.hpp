#pragma once
// The message the notification-area icon sends to the tray's window; its low word of `lParam`
// carries the mouse message (WM_LBUTTONUP for a left click on release).
namespace lark::platform::windows {

inline constexpr unsigned kTrayCallbackMessage = 0x8000 + 10;  // WM_APP + 10
inline constexpr unsigned kTrayShowItem = 1;                     // WM_COMMAND ids of the menu
inline constexpr unsigned kTrayQuitItem = 2;

}  // namespace lark::platform::windows
