// The default window icon read from this test program's icon group 32512 (the program file's own
// resources are linked in), and the RGBA reading of icons without alpha or without colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/application_icon.hpp"
#include "config/window_icon_windows.hpp"

#include <windows.h>

namespace lark::config {
RgbaPicture expected_icon_32();
}

using namespace lark::config;

TEST(DefaultWindowIcon, IsTheIconGroupsImageAtTheSystemSizeAsRgba) {
  int size = GetSystemMetrics(SM_CXICON);
  if (size <= 0) size = 32;
  const std::optional<WindowIcon> icon = load_default_window_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(size));
  EXPECT_EQ(icon->height, icon->width);
  ASSERT_EQ(icon->rgba.size(), std::size_t{icon->width} * icon->height * 4);
  if (size == 32) {
    // The group's own 32-pixel image, pixel for pixel: not a scaled larger one.
    const RgbaPicture expected = expected_icon_32();
    EXPECT_EQ(icon->rgba, std::vector<std::uint8_t>(expected.pixels.begin(), expected.pixels.end()));
  }
}

namespace {

// A 2 x 2 icon from blue-green-red-alpha pixels and a mask (one bit a pixel, rows of 16 bits).
HICON make_icon(const std::vector<std::uint8_t>& bgra, std::uint8_t mask_row0,
                std::uint8_t mask_row1) {
  const std::uint8_t mask[] = {mask_row0, 0, mask_row1, 0};
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = CreateBitmap(2, 2, 1, 1, mask);
  info.hbmColor = CreateBitmap(2, 2, 1, 32, bgra.data());
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  return icon;
}

}  // namespace

TEST(DefaultWindowIcon, ColourWithoutAlphaTakesItFromTheMaskAndMonochromeIsRefused) {
  // Row 0: mask clear, set; row 1: set, clear. No pixel has any alpha.
  HICON icon = make_icon({10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0, 1, 2, 3, 0}, 0x40, 0x80);
  ASSERT_NE(icon, nullptr);
  std::string error;
  std::optional<WindowIcon> read = icon_rgba(icon, 2, 2, error);
  DestroyIcon(icon);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->rgba, (std::vector<std::uint8_t>{30, 20, 10, 255, 60, 50, 40, 0,  //
                                                   90, 80, 70, 0, 3, 2, 1, 255}));

  // Alpha present: kept as it is.
  icon = make_icon({10, 20, 30, 128, 40, 50, 60, 0, 70, 80, 90, 0, 1, 2, 3, 255}, 0, 0);
  ASSERT_NE(icon, nullptr);
  read = icon_rgba(icon, 2, 2, error);
  DestroyIcon(icon);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ((std::vector<std::uint8_t>{read->rgba[3], read->rgba[7], read->rgba[11], read->rgba[15]}),
            (std::vector<std::uint8_t>{128, 0, 0, 255}));

  // A monochrome icon: an AND and an XOR mask, no colour image.
  const std::uint8_t masks[] = {0, 0, 0, 0, 0xff, 0, 0xff, 0};
  ICONINFO mono{};
  mono.fIcon = TRUE;
  mono.hbmMask = CreateBitmap(2, 4, 1, 1, masks);
  icon = CreateIconIndirect(&mono);
  DeleteObject(mono.hbmMask);
  ASSERT_NE(icon, nullptr);
  error.clear();
  EXPECT_FALSE(icon_rgba(icon, 2, 2, error));
  EXPECT_EQ(error, "the icon is monochrome");
  DestroyIcon(icon);
}
