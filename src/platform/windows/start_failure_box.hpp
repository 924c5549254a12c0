#pragma once
// A start-up failure shown to the player in a message box: a program of the Windows subsystem has
// no console, so the failure line alone reaches no one.
#include <string>

namespace lark::platform::windows {

// True when the error output goes to a file or a pipe: someone (a script, a test) reads the
// failure line there. A program started from the Start menu, a shortcut, the Run key, the setup
// program or its own restart has no error output at all.
bool error_output_captured();

// The box's text for a failure's description: in plain words when the WebView2 Runtime is missing.
std::wstring start_failure_text(const std::string& description);

// Shows the box, unless the error output is captured.
void show_start_failure_box(const std::string& description);

}  // namespace lark::platform::windows
