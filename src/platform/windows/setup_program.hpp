#pragma once
// The Windows install step of an update: the verified package is written to a new temporary
// folder and started through the shell's "open" action, an NSIS setup program by itself, a Windows
// Installer package through msiexec; once the shell accepts it, this program ends with exit code 0
// so the installer can replace it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facilities/updater.hpp"

namespace lark::platform::windows {

enum class InstallerKind { nsis, msi };

// The kind of a package from its first bytes: a Windows program ("MZ") is an NSIS setup program,
// a compound file (D0 CF 11 E0 A1 B1 1A E1) a Windows Installer package; nothing for anything else.
std::optional<InstallerKind> installer_kind(std::span<const std::uint8_t> head);

// The setup program's arguments: the install mode's switch ("passive" "/P", "quiet" "/S",
// "basicUi" none), "/UPDATE"; for a restart "/R" (not with "basicUi"), "/ARGS" and the program's
// current arguments without its own path; then the extra installer arguments.
std::vector<std::string> setup_arguments(std::string_view install_mode,
                                         std::optional<std::vector<std::string>> restart_args,
                                         const std::vector<std::string>& installer_args);

// msiexec's parameter text: "/i", the package, the install mode's switch ("passive" "/passive",
// "basicUi" "/qb+", "quiet" "/quiet"), "/promptrestart", the extra installer arguments; for a
// restart AUTOLAUNCHAPP=True and LAUNCHAPPARGS="<the current arguments joined by blanks>" (a quote
// inside is doubled, as msiexec reads property values). Written out as text because msiexec does
// not split its command line the way the C runtime does.
std::wstring msiexec_parameters(std::string_view install_mode, const std::filesystem::path& package,
                                const std::optional<std::vector<std::string>>& restart_args,
                                const std::vector<std::string>& installer_args);

// "msiexec.exe" in the system folder of %SYSTEMROOT%; nothing when the variable is not set.
std::optional<std::filesystem::path> msiexec_program();

// A new, empty folder "larkspiral-update-<random>" below the user's temporary folder; nothing
// (with why) on failure.
std::optional<std::filesystem::path> make_new_temp_folder(std::string& error);

// Removes the update folders that earlier updates left in the user's temporary folder. A folder
// whose installer still runs cannot be removed yet and stays for the next time.
void remove_stale_update_folders();

// The shell's "open" action on `file` with a normal window, on a thread of its own with COM
// initialised (the shell may hand the call to extensions that need it); empty when the shell
// accepted it, otherwise the shell's error.
std::optional<std::string> shell_open(const std::filesystem::path& file,
                                      const std::wstring& parameters);

struct SetupLaunch {
  std::string install_mode = "passive";
  // The current arguments without the program's path; none: no restart after the install.
  std::optional<std::vector<std::string>> restart_args;
  std::vector<std::string> installer_args;
  // msiexec.exe to start a Windows Installer package with; empty: the one of %SYSTEMROOT%.
  std::filesystem::path msiexec;
  // Ends this process once the installer runs.
  std::function<void(int)> exit;
};

// Moves the verified staged package into a new temporary folder ("Larkspiral-setup.exe" or
// "Larkspiral-setup.msi" by its kind) and starts it; a package of another kind is refused. A
// failure (also the shell's refusal) is answered, the folder removed, and the program keeps running.
facilities::FacilityResult install_setup_program(facilities::StagedFile& package,
                                                 const SetupLaunch& launch);

}  // namespace lark::platform::windows
