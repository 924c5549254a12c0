// The version block of the program file carries the build's version, the one the updater sends
// as its current version.
#include <gtest/gtest.h>

#include "config/app_context.hpp"
#include "version_block.hpp"

TEST(VersionBlock, CarriesTheBuildsVersion) {
  const auto block = lark::testing::read_version_block(
      lark::platform::windows::path_from_utf8(LARK_PROGRAM_FILE));
  ASSERT_TRUE(block);
  const std::string version(lark::config::program_version());
  EXPECT_EQ(block->file_version, version);
  EXPECT_EQ(block->product_version, version);
  EXPECT_EQ(block->fixed_file_version, version + ".0");
  EXPECT_EQ(block->fixed_product_version, version + ".0");
}
