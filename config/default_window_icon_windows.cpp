/*
 * Converts the program's own icon resource into top-row-first RGBA pixels for the default window
 * icon. load_default_window_icon loads the icon at the system's icon size, and icon_rgba reads its
 * colour bitmap through GetDIBits. When the colour image carries no alpha, icon_rgba fills alpha
 * from the mask, then reorders the bytes from BGRA to RGBA. Every failure becomes a warning and no
 * icon.
 */
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/app_context.hpp"
#include "config/window_icon_windows.hpp"

namespace lark::config {
namespace {

// GetLastError is read here, so callers build this text straight after the failing call, before
// another Windows call can overwrite it.
std::string last_error_text(const char* what) {
  return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

// Deletes the bitmaps GetIconInfo hands out, in every case.
struct IconBitmaps {
  ICONINFO info{};
  ~IconBitmaps() {
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  }
};

// `bitmap` as 32-bit uncompressed pixels (blue, green, red, alpha), top row first.
bool read_bits(HBITMAP bitmap, int width, int height, std::vector<std::uint8_t>& out) {
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;  // negative: top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  out.assign(static_cast<std::size_t>(width) * height * 4, 0);
  HDC screen = GetDC(nullptr);
  // GetDIBits returns the number of rows it copied; anything short of height, including 0 on
  // failure, counts as a failure.
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), out.data(), &format,
                             DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return rows == height;
}

}  // namespace

std::optional<WindowIcon> icon_rgba(HICON icon, int width, int height, std::string& error) {
  IconBitmaps bitmaps;
  if (!GetIconInfo(icon, &bitmaps.info)) {
    error = last_error_text("the icon's images cannot be read");
    return std::nullopt;
  }
  if (bitmaps.info.hbmColor == nullptr) {
    error = "the icon is monochrome";
    return std::nullopt;
  }
  std::vector<std::uint8_t> pixels;
  if (!read_bits(bitmaps.info.hbmColor, width, height, pixels)) {
    error = last_error_text("the icon's colour image cannot be read");
    return std::nullopt;
  }
  bool has_alpha = false;
  // An icon whose alpha bytes are all zero has no alpha channel; its transparency lives in the
  // mask bitmap instead.
  for (std::size_t i = 3; i < pixels.size() && !has_alpha; i += 4) has_alpha = pixels[i] != 0;
  if (!has_alpha) {
    std::vector<std::uint8_t> mask;
    if (!read_bits(bitmaps.info.hbmMask, width, height, mask)) {
      error = last_error_text("the icon's mask cannot be read");
      return std::nullopt;
    }
    // The mask is read as 32-bit too, so mask[i] is its blue byte: black (0) gives an opaque pixel
    // with alpha 255, and any other value a transparent one.
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i + 3] = mask[i] == 0 ? 255 : 0;
  }
  // Swaps blue and red in each pixel, turning BGRA into RGBA.
  for (std::size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  return WindowIcon{std::move(pixels), static_cast<std::uint32_t>(width),
                    static_cast<std::uint32_t>(height)};
}

std::optional<WindowIcon> load_default_window_icon() {
  int width = GetSystemMetrics(SM_CXICON);
  int height = GetSystemMetrics(SM_CYICON);
  // A non-positive metric falls back to 32 pixels.
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;
  HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                             MAKEINTRESOURCEW(kAppIconResource), IMAGE_ICON,
                                             width, height, LR_DEFAULTCOLOR));
  if (icon == nullptr) {
    warn_default_window_icon(last_error_text("the program file has no icon resource 32512"));
    return std::nullopt;
  }
  std::string error;
  std::optional<WindowIcon> out = icon_rgba(icon, width, height, error);
  // The icon is freed whether or not the conversion worked; its bitmaps were already freed by
  // IconBitmaps.
  DestroyIcon(icon);
  if (!out) warn_default_window_icon(error);
  return out;
}

}  // namespace lark::config
