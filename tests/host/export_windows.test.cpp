#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fakes/temp_folder.hpp"
#include "host/local_commands.hpp"

using namespace lark::host;
namespace fs = std::filesystem;

// Another program holding the export open without letting it be replaced (a viewer, a scanner)
// makes the final move fail: the earlier export stays whole and no temporary file is left.
TEST(SaveExport, FailedReplaceKeepsTheEarlierFileWhole) {
  const auto dir = fs::temp_directory_path() / ("lark-host-locked-" + std::to_string(::GetCurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ExportEnv env;
  env.downloads_folder = [dir] { return dir; };
  env.clock = [] { return std::chrono::system_clock::time_point{std::chrono::seconds{7}}; };
  ASSERT_TRUE(save_export(env, "{\"kept\":true}").ok);
  const auto path = dir / "larkspiral-export-7.json";

  HANDLE holder = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  auto answer = save_export(env, "[1]");
  ::CloseHandle(holder);

  EXPECT_EQ(answer.value, "\"write_failed\"");
  EXPECT_EQ(lark::fakes::read_file_bytes(path), "{\"kept\":true}");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  fs::remove_all(dir);
}
