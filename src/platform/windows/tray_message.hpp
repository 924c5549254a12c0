#pragma once
// The message the notification-area icon sends to the tray's window; its low word of `lParam`
// carries the mouse message (WM_LBUTTONUP for a left click on release).
namespace lark::platform::windows {

inline constexpr unsigned kTrayCallbackMessage = 0x8000 + 10;  // WM_APP + 10
inline constexpr unsigned kTrayShowItem = 1;                     // WM_COMMAND ids of the menu
inline constexpr unsigned kTrayQuitItem = 2;

// Takes this process's notification-area icons away at once. Windows keeps an icon whose process
// ended without removing it until the pointer passes over it; a process that ends itself outside
// the event loop (a restart) calls this first.
void remove_tray_icons();

}  // namespace lark::platform::windows
