#pragma once
// Starting programs on Windows: a restart of this program with its original arguments, and the
// update's setup program through the shell.
#include <optional>
#include <string>
#include <vector>

#include "facilities/process.hpp"

namespace lark::platform::windows {

// Starts the command as a new process (its program, its arguments after argv[0]); empty on
// success, otherwise why.
std::optional<std::string> start_process(const facilities::RestartCommand& command);

}  // namespace lark::platform::windows
