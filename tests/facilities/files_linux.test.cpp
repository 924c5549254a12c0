/*
 * Checks on Linux that replace_file_atomically gives a new file the requested mode (0700 here,
 * shown as owner_all). Called without a mode, it must keep the bits the existing file already had.
 * The second write starts from owner read and execute plus group read (0540), which shows the old
 * bits are carried over rather than reset to some default.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "facilities/files.hpp"
#include "fakes/temp_folder.hpp"

namespace lark::facilities {
namespace {

namespace fs = std::filesystem;

TEST(AtomicReplace, KeepsTheModeBits) {
  const fs::path folder = fakes::make_temp_folder("lark-replace-");
  const auto target = folder / "app";
  const std::string bytes = "new";
  auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(replace_file_atomically(target, span, 0700), std::nullopt);  // no file yet
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_all);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read);
  EXPECT_EQ(replace_file_atomically(target, span), std::nullopt);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace lark::facilities
