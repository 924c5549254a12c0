/*
 * Gives the window its default icon from the RGBA picture built into the program, once the picture
 * matches its stated size.
 */
#include "config/app_context.hpp"
#include "config/application_icon.hpp"

namespace lark::config {

std::optional<WindowIcon> load_default_window_icon() {
  const RgbaPicture picture = application_icon_rgba();
  // Computed in size_t, so a 256 by 256 picture needs 262144 bytes without any 32-bit overflow.
  const std::size_t expected = std::size_t{picture.width} * picture.height * 4;
  if (picture.width == 0 || picture.height == 0 || picture.pixels.size() != expected) {
    warn_default_window_icon("the built-in picture does not match its size");
    return std::nullopt;
  }
  return WindowIcon{{picture.pixels.begin(), picture.pixels.end()}, picture.width, picture.height};
}

}  // namespace lark::config
