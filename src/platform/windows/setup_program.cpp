/*
 * Runs the install step of an update. `install_setup_program` makes a fresh temporary folder,
 * moves the staged package into it as "Larkspiral-setup.exe", builds the switches with
 * `setup_arguments` and hands the file to the shell through `shell_open`. Every failure returns a
 * failure result with its reason and leaves the program running. Only after the shell has accepted
 * the file is `launch.exit(0)` called.
 */
#include "platform/windows/setup_program.hpp"

#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <random>

#include "facilities/files.hpp"
#include "windows_text/wide_text.hpp"

namespace lark::platform::windows {

// For example, mode "quiet" with restart arguments {"-x"} and installer arguments {"/D=C"} gives
// /S /UPDATE /R /ARGS -x /D=C. With "basicUi" neither a mode switch nor /R is added, and an
// unknown mode adds no mode switch but still adds /R.
std::vector<std::string> setup_arguments(std::string_view install_mode,
                                         std::optional<std::vector<std::string>> restart_args,
                                         const std::vector<std::string>& installer_args) {
  std::vector<std::string> out;
  if (install_mode == "passive") out.push_back("/P");
  if (install_mode == "quiet") out.push_back("/S");
  out.push_back("/UPDATE");
  if (restart_args) {
    if (install_mode != "basicUi") out.push_back("/R");
    out.push_back("/ARGS");
    out.insert(out.end(), restart_args->begin(), restart_args->end());
  }
  out.insert(out.end(), installer_args.begin(), installer_args.end());
  return out;
}

std::optional<std::filesystem::path> make_new_temp_folder(std::string& error) {
  wchar_t temp[MAX_PATH + 1];
  // GetTempPathW returns the length without the terminator, or the size it needs when the buffer
  // is too small; a result above MAX_PATH therefore means the path did not fit.
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) {
    error = "no temporary folder: " + system_error_text(GetLastError());
    return std::nullopt;
  }
  std::random_device random;
  // Each name carries 8 hex digits from the random device. After 16 names that all exist, the
  // function gives up.
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t name[32];
    swprintf(name, 32, L"larkspiral-update-%08x", static_cast<unsigned>(random()));
    const std::filesystem::path folder = std::filesystem::path(temp) / name;
    // Fails when the folder exists: a folder someone prepared is never used.
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      error = "cannot create a temporary folder: " + system_error_text(GetLastError());
      return std::nullopt;
    }
  }
  error = "cannot create a temporary folder";
  return std::nullopt;
}

std::optional<std::string> shell_open(const std::filesystem::path& file,
                                      const std::vector<std::string>& arguments) {
  std::vector<std::wstring> wide;
  for (const auto& arg : arguments) wide.push_back(to_wide(arg));
  // Each argument is converted to UTF-16, and the arguments are joined into a single parameter
  // string by `join_command_line`.
  const std::wstring parameters = join_command_line(wide);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // SEE_MASK_NOASYNC makes the call wait until the shell has finished starting the file.
  // SEE_MASK_FLAG_NO_UI suppresses the shell's error dialogs, so a refusal comes back only as
  // text.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info)) return std::nullopt;
  return system_error_text(GetLastError());
}

facilities::FacilityResult install_setup_program(facilities::StagedFile& package,
                                                 const SetupLaunch& launch) {
  std::string error;
  auto folder = make_new_temp_folder(error);
  if (!folder) return facilities::FacilityResult::failure("cannot install the update: " + error);
  const auto setup = *folder / L"Larkspiral-setup.exe";
  if (auto why = package.move_to(setup)) {
    return facilities::FacilityResult::failure("cannot install the update: " + *why);
  }
  const auto arguments =
      setup_arguments(launch.install_mode, launch.restart_args, launch.installer_args);
  if (auto refused = shell_open(setup, arguments)) {
    return facilities::FacilityResult::failure("cannot start the update's setup program: " +
                                               *refused);
  }
  // Without an exit callback the result is still a success, and this process keeps running
  // alongside the installer.
  if (launch.exit) launch.exit(0);
  return facilities::FacilityResult::success(nullptr);
}

}  // namespace lark::platform::windows
