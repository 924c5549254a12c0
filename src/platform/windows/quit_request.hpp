#pragma once
// The request to quit that the setup program and the uninstaller post to a running program's
// window "main" (window class "LarkspiralWindow") before they replace or remove its files. A plain
// WM_CLOSE would only hide the window in the tray; this message ends the program with exit code 0,
// as the tray's quit item does. Its name is registered with RegisterWindowMessageW; the setup
// script (installer/windows/larkspiral.nsi) uses the same two names.
namespace lark::platform::windows {

inline constexpr wchar_t kMainWindowClass[] = L"LarkspiralWindow";
inline constexpr wchar_t kQuitRequestMessage[] = L"Larkspiral.QuitRequest";

}  // namespace lark::platform::windows
