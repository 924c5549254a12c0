#include <windows.h>

#include <gtest/gtest.h>

#include "config/app_context.hpp"

namespace lark::config {
EmbeddedAssets fixture_embedded_files();

namespace {

TEST(ContextThread, RunsTheBuilderOnAnEightMebibyteStack) {
  std::size_t stackSize = 0;
  const DWORD caller = ::GetCurrentThreadId();
  bool otherThread = false;
  const AppContext context =
      build_app_context_on_thread(fixture_embedded_files(), [&](EmbeddedAssets assets) {
        ULONG_PTR low = 0, high = 0;
        ::GetCurrentThreadStackLimits(&low, &high);
        stackSize = high - low;
        otherThread = ::GetCurrentThreadId() != caller;
        return build_app_context(std::move(assets));
      });
  EXPECT_TRUE(otherThread);
  EXPECT_GE(stackSize, kContextThreadStackSize);
  EXPECT_EQ(context.mainWindow().label, "main");
}

// This test program carries no icon resource: the context goes without the icon after the
// warning, as a program file stripped of its icon would.
TEST(AppContext, WithoutTheIconResourceTheIconIsAbsentAfterAWarning) {
  testing::internal::CaptureStderr();
  const std::optional<WindowIcon> icon = load_default_window_icon();
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(icon);
  EXPECT_EQ(warning.rfind("failed to load the default window icon from the application icon "
                          "resource: the program file has no icon resource 32512",
                          0),
            0u)
      << warning;
}

}  // namespace
}  // namespace lark::config
