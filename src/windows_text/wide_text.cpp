/*
 * Converts text between UTF-8 and UTF-16 with the Win32 conversion calls, and builds and splits
 * command lines. Each conversion first asks the API for the needed length, then converts into a
 * buffer of exactly that size. quote_command_line_argument and join_command_line build a line that
 * split_command_line, through CommandLineToArgvW, parses back into the same arguments.
 */
#include "windows_text/wide_text.hpp"

#include <windows.h>
#include <shellapi.h>

namespace lark::platform::windows {

std::wstring to_wide(std::string_view text) {
  // Empty input returns early, because a zero length would make the sizing call fail.
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

namespace {
std::optional<std::string> convert(std::wstring_view text, DWORD flags) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  // If the sizing call fails (with WC_ERR_INVALID_CHARS, on an unpaired surrogate) the result is
  // nothing; to_utf8 turns that into an empty string.
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}
}  // namespace

std::string to_utf8(std::wstring_view text) { return convert(text, 0).value_or(std::string()); }

std::optional<std::string> to_utf8_strict(std::wstring_view text) {
  return convert(text, WC_ERR_INVALID_CHARS);
}

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(to_wide(text));
}

std::string system_error_text(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // FormatMessageW allocated the buffer itself, so it is freed with LocalFree; n excludes the
  // terminating null.
  std::string text = n > 0 ? to_utf8(std::wstring_view(buffer, n)) : std::string();
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  // When the system has no text for the code, the result reads, for example, "system error 5".
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

std::wstring quote_command_line_argument(std::wstring_view argument) {
  // An argument with no blank, tab, newline, vertical tab or quote passes unchanged; an empty
  // argument is always quoted, as "", so it is not lost.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only in front of a quote: there they are doubled, and the quote escaped.
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // Trailing backslashes stand before the closing quote.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring join_command_line(const std::vector<std::wstring>& args) {
  std::wstring out;
  for (const auto& arg : args) {
    if (!out.empty()) out.push_back(L' ');
    out += quote_command_line_argument(arg);
  }
  return out;
}

std::vector<std::string> split_command_line(std::wstring_view command_line) {
  std::vector<std::string> out;
  // An empty line gives no arguments and is not passed to CommandLineToArgvW.
  if (command_line.empty()) return out;
  const std::wstring text(command_line);
  int count = 0;
  wchar_t** args = CommandLineToArgvW(text.c_str(), &count);
  if (args == nullptr) return out;
  for (int i = 0; i < count; ++i) out.push_back(to_utf8(args[i]));
  // The array from CommandLineToArgvW is one LocalFree block, freed once after all strings are
  // copied.
  LocalFree(args);
  return out;
}

}  // namespace lark::platform::windows
