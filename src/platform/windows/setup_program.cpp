#include "platform/windows/setup_program.hpp"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <random>
#include <thread>

#include "facilities/files.hpp"
#include "windows_text/wide_text.hpp"

namespace lark::platform::windows {
namespace {

constexpr wchar_t kUpdateFolderPrefix[] = L"larkspiral-update-";

std::optional<std::filesystem::path> temp_folder() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return std::nullopt;
  return std::filesystem::path(temp);
}

// The files directly inside `folder`, then the folder; a link is never followed.
void remove_update_folder(const std::filesystem::path& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder / L"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileW((folder / found.cFileName).c_str());
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

std::wstring msi_property_value(const std::vector<std::string>& args) {
  std::wstring joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) joined += L' ';
    joined += to_wide(args[i]);
  }
  std::wstring out = L"\"";
  for (const wchar_t c : joined) {
    if (c == L'"') out += L'"';
    out += c;
  }
  return out + L"\"";
}

}  // namespace

std::optional<InstallerKind> installer_kind(std::span<const std::uint8_t> head) {
  static constexpr std::array<std::uint8_t, 8> compound_file{0xD0, 0xCF, 0x11, 0xE0,
                                                             0xA1, 0xB1, 0x1A, 0xE1};
  if (head.size() >= 2 && head[0] == 'M' && head[1] == 'Z') return InstallerKind::nsis;
  if (head.size() >= compound_file.size() &&
      std::equal(compound_file.begin(), compound_file.end(), head.begin())) {
    return InstallerKind::msi;
  }
  return std::nullopt;
}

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

std::wstring msiexec_parameters(std::string_view install_mode, const std::filesystem::path& package,
                                const std::optional<std::vector<std::string>>& restart_args,
                                const std::vector<std::string>& installer_args) {
  std::vector<std::wstring> args{L"/i", package.wstring()};
  if (install_mode == "passive") args.push_back(L"/passive");
  if (install_mode == "basicUi") args.push_back(L"/qb+");
  if (install_mode == "quiet") args.push_back(L"/quiet");
  args.push_back(L"/promptrestart");
  for (const auto& arg : installer_args) args.push_back(to_wide(arg));
  std::wstring out = join_command_line(args);
  if (restart_args) {
    out += L" AUTOLAUNCHAPP=True LAUNCHAPPARGS=" + msi_property_value(*restart_args);
  }
  return out;
}

std::optional<std::filesystem::path> msiexec_program() {
  const DWORD n = GetEnvironmentVariableW(L"SYSTEMROOT", nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring root(n, L'\0');
  root.resize(GetEnvironmentVariableW(L"SYSTEMROOT", root.data(), n));
  if (root.empty()) return std::nullopt;
  return std::filesystem::path(root) / L"System32" / L"msiexec.exe";
}

std::optional<std::filesystem::path> make_new_temp_folder(std::string& error) {
  const auto temp = temp_folder();
  if (!temp) {
    error = "no temporary folder: " + system_error_text(GetLastError());
    return std::nullopt;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t name[48];
    swprintf(name, 48, L"%ls%08x", kUpdateFolderPrefix, static_cast<unsigned>(random()));
    const std::filesystem::path folder = *temp / name;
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

void remove_stale_update_folders() {
  const auto temp = temp_folder();
  if (!temp) return;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((*temp / (std::wstring(kUpdateFolderPrefix) + L"*")).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      remove_update_folder(*temp / found.cFileName);
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

std::optional<std::string> shell_open(const std::filesystem::path& file,
                                      const std::wstring& parameters) {
  std::optional<std::string> refused;
  // The caller is a task thread without COM; the shell wants a single-threaded apartment.
  std::thread([&] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) refused = system_error_text(GetLastError());
    if (SUCCEEDED(com)) CoUninitialize();
  }).join();
  return refused;
}

facilities::FacilityResult install_setup_program(facilities::StagedFile& package,
                                                 const SetupLaunch& launch) {
  std::optional<InstallerKind> kind;
  if (auto why = package.inspect([&](std::span<const std::uint8_t> bytes) {
        kind = installer_kind(bytes.first(std::min<std::size_t>(bytes.size(), 8)));
        return std::optional<std::string>();
      })) {
    return facilities::FacilityResult::failure("cannot install the update: " + *why);
  }
  if (!kind) {
    return facilities::FacilityResult::failure(
        "cannot install the update: the package is neither a setup program (.exe) nor a Windows "
        "Installer package (.msi)");
  }
  std::optional<std::filesystem::path> program;
  if (*kind == InstallerKind::msi) {
    program = launch.msiexec.empty() ? msiexec_program() : launch.msiexec;
    if (!program) {
      return facilities::FacilityResult::failure(
          "cannot install the update: SYSTEMROOT is not set, so msiexec.exe cannot be found");
    }
  }
  std::string error;
  auto folder = make_new_temp_folder(error);
  if (!folder) return facilities::FacilityResult::failure("cannot install the update: " + error);
  const auto file = *folder / (*kind == InstallerKind::msi ? L"Larkspiral-setup.msi"
                                                           : L"Larkspiral-setup.exe");
  if (auto why = package.move_to(file)) {
    remove_update_folder(*folder);
    return facilities::FacilityResult::failure("cannot install the update: " + *why);
  }
  std::optional<std::string> refused;
  if (*kind == InstallerKind::msi) {
    refused = shell_open(*program, msiexec_parameters(launch.install_mode, file,
                                                      launch.restart_args, launch.installer_args));
  } else {
    std::vector<std::wstring> wide;
    for (const auto& arg :
         setup_arguments(launch.install_mode, launch.restart_args, launch.installer_args)) {
      wide.push_back(to_wide(arg));
    }
    refused = shell_open(file, join_command_line(wide));
  }
  if (refused) {
    remove_update_folder(*folder);
    return facilities::FacilityResult::failure("cannot start the update's installer: " + *refused);
  }
  // The installer runs from the folder now; the next start of the program removes it.
  if (launch.exit) launch.exit(0);
  return facilities::FacilityResult::success(nullptr);
}

}  // namespace lark::platform::windows
