#pragma once
// UTF-8 (the host's text) to and from UTF-16 (the Windows API's text).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lark::platform::windows {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view text);
// Nothing when the text holds an unpaired surrogate.
std::optional<std::string> to_utf8_strict(std::wstring_view text);

// A UTF-8 path as a local path (never through the ANSI code page).
std::filesystem::path path_from_utf8(std::string_view text);

// The system's text for an error code, without the trailing line break.
std::string system_error_text(unsigned long code);

// One argument quoted so that the C runtime's and CommandLineToArgvW's splitting give it back
// unchanged; `args` joined with blanks.
std::wstring quote_command_line_argument(std::wstring_view argument);
std::wstring join_command_line(const std::vector<std::wstring>& args);

// A command line split into arguments the way the system splits it (argv[0] first), as UTF-8.
std::vector<std::string> split_command_line(std::wstring_view command_line);

}  // namespace lark::platform::windows
