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

}  // namespace
}  // namespace lark::config
