/*
 * Tells the player about a failed start in a message box, unless the error output goes to a file
 * or a pipe. A description that begins with `kRuntimeMissing` gets a text in plain words naming
 * the missing WebView2 Runtime, with the description appended.
 */
#include "platform/windows/start_failure_box.hpp"

#include <windows.h>

#include "platform/windows/webview2_loader.hpp"
#include "windows_text/wide_text.hpp"

namespace lark::platform::windows {

bool error_output_captured() {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(error);
  // A console counts as a character device, not as captured, so a start from a console still shows
  // the box.
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

std::wstring start_failure_text(const std::string& description) {
  std::string text;
  // The match is on the prefix only, so the full description still follows as "Details".
  if (description.starts_with(kRuntimeMissing)) {
    text = "Larkspiral needs the Microsoft Edge WebView2 Runtime to show its window, and it is "
           "not installed on this computer.\n\nInstall the WebView2 Runtime (Evergreen) from "
           "Microsoft, " +
           std::string(kRuntimeDownloadPage) + ", then start Larkspiral again.\n\nDetails: " +
           description;
  } else {
    text = "Larkspiral could not start.\n\n" + description;
  }
  return to_wide(text);
}

void show_start_failure_box(const std::string& description) {
  if (error_output_captured()) return;
  MessageBoxW(nullptr, start_failure_text(description).c_str(), L"Larkspiral",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace lark::platform::windows
