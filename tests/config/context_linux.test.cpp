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
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stackSize);
        pthread_attr_destroy(&attributes);
        otherThread = !pthread_equal(caller, pthread_self());
        return build_app_context(std::move(assets));
      });
  EXPECT_TRUE(otherThread);
  EXPECT_GE(stackSize, kContextThreadStackSize);
  EXPECT_EQ(context.mainWindow().label, "main");
}

}  // namespace
}  // namespace lark::config
