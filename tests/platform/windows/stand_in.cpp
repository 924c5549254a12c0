// A stand-in for other programs in the Windows tests (built as LeagueClientUx.exe, and started as
// a "restarted" program or a setup program): with LARK_STAND_IN_RECORD set it writes its
// arguments after its own path, one per line in UTF-8, to that file; with
// LARK_STAND_IN_COMMAND_LINE set it writes its whole command line as it got it (UTF-8) to that
// file; with LARK_STAND_IN_WAIT set it then waits up to a minute for the test to end it.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// Appears complete or not at all.
void write_file(const wchar_t* path, const std::string& text) {
  const std::wstring temp = std::wstring(path) + L".part";
  if (FILE* out = _wfopen(temp.c_str(), L"wb")) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING);
  }
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (const wchar_t* record = _wgetenv(L"LARK_STAND_IN_RECORD"); record && *record) {
    std::string lines;
    for (int i = 1; i < count; ++i) lines += utf8(args[i]) + "\n";
    write_file(record, lines);
  }
  if (const wchar_t* record = _wgetenv(L"LARK_STAND_IN_COMMAND_LINE"); record && *record) {
    write_file(record, utf8(GetCommandLineW()));
  }
  if (_wgetenv(L"LARK_STAND_IN_WAIT") != nullptr) Sleep(60 * 1000);
  return 0;
}
