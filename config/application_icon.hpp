#pragma once
// The application icon built into the Linux program: RGBA pixels made from the icon's source
// picture by the build (tools/png-to-rgba.py).
#include <cstdint>
#include <span>

namespace lark::config {

struct RgbaPicture {
  std::span<const std::uint8_t> pixels;  // 4 bytes a pixel, the top row first
  std::uint32_t width = 0, height = 0;
};

RgbaPicture application_icon_rgba();

}  // namespace lark::config
