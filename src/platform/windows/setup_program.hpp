#pragma once
// The Windows install step of an update: the verified NSIS setup program is written to a new
// temporary folder and started through the shell's "open" action; once the shell accepts it,
// this program ends with exit code 0 so the setup can replace it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facilities/updater.hpp"

namespace lark::platform::windows {

// The setup program's arguments: the install mode's switch ("passive" "/P", "quiet" "/S",
// "basicUi" none), "/UPDATE"; for a restart "/R" (not with "basicUi"), "/ARGS" and the program's
// current arguments without its own path; then the extra installer arguments.
std::vector<std::string> setup_arguments(std::string_view install_mode,
                                         std::optional<std::vector<std::string>> restart_args,
                                         const std::vector<std::string>& installer_args);

// A new, empty folder below the user's temporary folder; nothing (with why) on failure.
std::optional<std::filesystem::path> make_new_temp_folder(std::string& error);

// The shell's "open" action on `file` with a normal window; empty when the shell accepted it,
// otherwise the shell's error.
std::optional<std::string> shell_open(const std::filesystem::path& file,
                                      const std::vector<std::string>& arguments);

struct SetupLaunch {
  std::string install_mode = "passive";
  // The current arguments without the program's path; none: no restart after the install.
  std::optional<std::vector<std::string>> restart_args;
  std::vector<std::string> installer_args;
  // Ends this process once the setup program runs.
  std::function<void(int)> exit;
};

// Moves the verified staged package to "<new temp folder>\Larkspiral-setup.exe" and starts it; a
// failure (also the shell's refusal) is answered and the program keeps running.
facilities::FacilityResult install_setup_program(facilities::StagedFile& package,
                                                 const SetupLaunch& launch);

}  // namespace lark::platform::windows
