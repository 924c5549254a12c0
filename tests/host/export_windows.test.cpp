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

// A Windows folder name may hold an unpaired surrogate. NTFS keeps such a name and the export is
// written there, the answer naming the folder with U+FFFD in its place. Wine cannot hold the name
// (its files have UTF-8 names), so there the folder cannot exist and the answer is a plain write
// failure; either way no conversion throws on the way.
TEST(SaveExport, DownloadsNameWithAnUnpairedSurrogate) {
  std::wstring name = L"lark-host-odd-";
  name += std::to_wstring(::GetCurrentProcessId());
  name += wchar_t(0xD800);
  name += L"x";
  const auto dir = fs::temp_directory_path() / name;
  const bool created = ::CreateDirectoryW(dir.c_str(), nullptr);
  ExportEnv env;
  env.downloads_folder = [dir] { return dir; };
  env.clock = [] { return std::chrono::system_clock::time_point{std::chrono::seconds{9}}; };

  const auto answer = save_export(env, "{\"a\":1}");
  if (!created) {
    EXPECT_EQ(answer.value, "\"write_failed\"");
    return;
  }
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_NE(answer.value.find("odd-" + std::to_string(::GetCurrentProcessId()) +
                              "\xEF\xBF\xBD" "x\\\\larkspiral-export-9.json\""),
            std::string::npos)
      << answer.value;
  EXPECT_EQ(lark::fakes::read_file_bytes(dir / L"larkspiral-export-9.json"), "{\"a\":1}");
  fs::remove(dir / L"larkspiral-export-9.json");
  ::RemoveDirectoryW(dir.c_str());
}
