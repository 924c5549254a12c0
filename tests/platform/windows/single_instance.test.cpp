// One program per session under Wine: this test holds the session's instance the way the running
// program does (its window "main" shown by the request, as the tray's show item does it), and
// starts the real larkspiral.exe as the later start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/main_window.hpp"
#include "platform/single_instance.hpp"
#include "windows_text/wide_text.hpp"

#include <windows.h>

using namespace lark::platform;

namespace {

std::filesystem::path program() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return (std::filesystem::path(path).parent_path() / LARK_PROGRAM_FROM_TESTS).lexically_normal();
}

void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

struct ProgramRun {
  bool ended = false;
  DWORD code = 0;
};

// Starts the program with `args` and waits up to `seconds` for it to end, handling this thread's
// messages meanwhile: the later start's request arrives as one. A program still running then is
// ended.
ProgramRun run_program(const std::vector<std::wstring>& args, DWORD seconds) {
  std::vector<std::wstring> line_args{program().wstring()};
  line_args.insert(line_args.end(), args.begin(), args.end());
  std::wstring line = windows::join_command_line(line_args);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &child)) {
    ADD_FAILURE() << "cannot start " << program().string();
    return {};
  }
  CloseHandle(child.hThread);
  ProgramRun run;
  const ULONGLONG until = GetTickCount64() + seconds * 1000ULL;
  while (GetTickCount64() < until) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &child.hProcess, FALSE, 200, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) {
      run.ended = true;
      GetExitCodeProcess(child.hProcess, &run.code);
      break;
    }
    pump();
  }
  if (!run.ended) TerminateProcess(child.hProcess, 9);
  CloseHandle(child.hProcess);
  pump();
  return run;
}

}  // namespace

TEST(SingleInstance, LaterStartsHandOverToTheRunningProgramAndEndWithZero) {
  MainWindow window{WindowSettings{}, nullptr, [] { return lark::host::CloseAction::hide; }, [] {}};
  const HWND hwnd = static_cast<HWND>(window.widget());
  InstanceClaim claim = claim_single_instance("app.larkspiral.desktop", {"larkspiral.exe"});
  ASSERT_TRUE(claim.instance);
  int shows = 0;
  claim.instance->serve([&](const std::string&) {
    ++shows;
    window.show_main_window();
  });
  window.hide();
  pump();

  // A minimized later start (the autostart at log-on) leaves the running program as it is.
  ProgramRun run = run_program({L"--minimized"}, 60);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 0u);
  EXPECT_EQ(shows, 0);
  EXPECT_FALSE(IsWindowVisible(hwnd));

  // A plain later start shows the hidden window and brings it to the front.
  run = run_program({}, 60);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 0u);
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetForegroundWindow(), hwnd);

  // Odd arguments are ignored: a minimised window is restored and brought to the front.
  ShowWindow(hwnd, SW_MINIMIZE);
  pump();
  ASSERT_TRUE(IsIconic(hwnd));
  run = run_program({L"--bogus", L"an odd argument", L"--minimized=yes", L"--MINIMIZED"}, 60);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 0u);
  EXPECT_EQ(shows, 2);
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetForegroundWindow(), hwnd);

  // Given up for a restart, the instance is the next start's: that one goes on with its own start
  // (it never asks this one), and once taken back, later starts hand over again.
  claim.instance->release();
  run = run_program({}, 20);
  EXPECT_TRUE(!run.ended || run.code != 0) << "the start after the release handed over";
  EXPECT_EQ(shows, 2);
  claim.instance->reclaim();
  run = run_program({}, 60);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.code, 0u);
  EXPECT_EQ(shows, 3);
}
