/*
 * Sets a file-size limit so that save_export's second write fails part way, then checks that the
 * earlier export with the same name is still whole and that no second file is left.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fakes/temp_folder.hpp"
#include "host/local_commands.hpp"

using namespace lark::host;
namespace fs = std::filesystem;

TEST(SaveExport, FailedWriteKeepsTheEarlierFileWhole) {
  auto dir = lark::fakes::make_temp_folder("lark-host-full-");
  ExportEnv env;
  env.downloads_folder = [dir] { return dir; };
  env.clock = [] { return std::chrono::system_clock::time_point{std::chrono::seconds{7}}; };
  ASSERT_TRUE(save_export(env, "{\"kept\":true}").ok);

  // A file-size limit makes the write fail part way, as a full disk would.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Ignoring SIGXFSZ makes a write past the limit return an error instead of ending the process.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // 100 bytes is below the 1002-byte text written next.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto answer = save_export(env, "\"" + std::string(1000, 'b') + "\"");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(answer.value, "\"write_failed\"");
  // The fixed clock gives both saves the same file name.
  EXPECT_EQ(lark::fakes::read_file_bytes(dir / "larkspiral-export-7.json"), "{\"kept\":true}");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  fs::remove_all(dir);
}
