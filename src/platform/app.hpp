#pragma once
// The program's start-up: arguments, the context thread, the application and its event loop.
namespace lark::platform {

// Returns the process's exit code: 0 for quit and close, 101 for every start-up failure.
int run(int argc, char** argv);

}  // namespace lark::platform
