#pragma once
// Reading a Windows icon into the RGBA form of the default window icon.
#include <windows.h>

#include <optional>
#include <string>

#include "config/app_context.hpp"

namespace lark::config {

inline constexpr int kAppIconResource = 32512;

// The icon's colour image as `width` x `height` RGBA pixels, top row first. A colour image with
// no alpha at all takes it from the mask: opaque where the mask is clear. A monochrome icon (no
// colour image) is refused. On failure `error` says why; the icon stays the caller's.
std::optional<WindowIcon> icon_rgba(HICON icon, int width, int height, std::string& error);

}  // namespace lark::config
