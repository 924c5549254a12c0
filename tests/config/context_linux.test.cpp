/*
 * Linux-only checks: the context builder runs on a thread other than the caller's, with a stack of
 * at least kContextThreadStackSize, and the built-in window icon decodes into a 64 by 64 RGBA
 * buffer.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include "config/app_context.hpp"

namespace lark::config {
EmbeddedAssets fixture_embedded_files();

namespace {

TEST(ContextThread, RunsTheBuilderOnAnEightMebibyteStack) {
  std::size_t stackSize = 0;
  bool otherThread = false;
  const pthread_t caller = pthread_self();
  const AppContext context =
      build_app_context_on_thread(fixture_embedded_files(), [&](EmbeddedAssets assets) {
        pthread_attr_t attributes;
        // pthread_getattr_np reads the attributes of the running thread, including the stack size
        // it actually got.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stackSize);
        pthread_attr_destroy(&attributes);
        otherThread = !pthread_equal(caller, pthread_self());
        // Delegating to build_app_context makes the returned context a real one, so the window
        // check below also tests what comes back across the thread.
        return build_app_context(std::move(assets));
      });
  EXPECT_TRUE(otherThread);
  EXPECT_GE(stackSize, kContextThreadStackSize);
  EXPECT_EQ(context.mainWindow().label, "main");
}

// The 64-pixel rendering of the icon as RGBA: transparent outside the rounded square, the
// square's colour opaque beside the spiral.
TEST(AppContext, DefaultWindowIconIsTheBuiltInPictureAsRgba) {
  const std::optional<WindowIcon> icon = load_default_window_icon();
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->width, 64u);
  ASSERT_EQ(icon->height, 64u);
  ASSERT_EQ(icon->rgba.size(), 64u * 64u * 4u);
  const auto pixel = [&](int x, int y) {
    // Rows are 64 pixels of 4 bytes each; pixel (60, 32) starts at (32 × 64 + 60) × 4 = 8432.
    const std::uint8_t* p = &icon->rgba[(static_cast<std::size_t>(y) * 64 + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0)[3], 0);
  EXPECT_EQ(pixel(60, 32), (std::vector<int>{0x3b, 0x23, 0x6e, 255}));
  EXPECT_EQ(pixel(32, 60), (std::vector<int>{0x3b, 0x23, 0x6e, 255}));
}

}  // namespace
}  // namespace lark::config
