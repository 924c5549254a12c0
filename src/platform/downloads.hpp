#pragma once
#include <filesystem>
#include <optional>

namespace lark::platform {

// The user's Downloads folder from the XDG user directories; nothing when none is configured.
std::optional<std::filesystem::path> downloads_folder();

}  // namespace lark::platform
