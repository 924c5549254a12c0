/*
 * Tests the parts of client discovery that do not depend on the platform. The lockfile text and
 * the client's command-line arguments are each turned into an optional password and port. Process
 * names are matched against the client's name, and a process list is searched for the first usable
 * candidate. Lockfiles are tried across a list of folders in order, and the candidate install
 * folders are built from an optional ProgramFiles value. A TempDir creates real folders so that
 * find_lockfile and read_lockfile run against the file system.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lcu/discovery.hpp"

namespace lark::lcu {
namespace {

using Creds = std::optional<LcuCredentials>;
// Builds the expected value in the field order of LcuCredentials: password first, then port.
LcuCredentials creds(const char* password, std::uint16_t port) {
  return {password, port};
}

// A lockfile has exactly five colon-separated fields, with the port third, the password fourth and
// a fifth field that must be exactly "https". Blanks around the whole text are trimmed, including
// non-ASCII ones. The port accepts a leading "+" and leading zeros but must lie between 1 and
// 65535, so 0, 65536, "-1" and a 20-digit number all fail. A blank inside a field is kept in the
// password but rejected in the port or protocol.
TEST(ClientDiscovery, LockfileTexts) {
  const struct {
    std::string text;
    Creds expect;
  } cases[] = {
      {"LeagueClient:1234:50000:s3cr3t:https", creds("s3cr3t", 50000)},
      {"LeagueClient:1234:50000:s3cr3t:https\r\n", creds("s3cr3t", 50000)},
      {" \t\xC2\xA0LeagueClient:1:50000:pw:https\xE3\x80\x80", creds("pw", 50000)},
      {"::50000:pw:https", creds("pw", 50000)},
      {"a:b:+8080:pw:https", creds("pw", 8080)},
      {"a:b:008080:pw:https", creds("pw", 8080)},
      {"a:b:65535:p w:https", creds("p w", 65535)},
      {"a:b:0:pw:https", std::nullopt},
      {"a:b:65536:pw:https", std::nullopt},
      {"a:b:-1:pw:https", std::nullopt},
      {"a:b:+:pw:https", std::nullopt},
      {"a:b::pw:https", std::nullopt},
      {"a:b: 8080:pw:https", std::nullopt},
      {"a:b:8080 :pw:https", std::nullopt},
      {"a:b:99999999999999999999:pw:https", std::nullopt},
      {"a:b:8080:pw:https ", creds("pw", 8080)},  // trailing blank is trimmed
      {"a:b:8080:pw: https", std::nullopt},       // but not inside
      {"a:b:8080:pw", std::nullopt},
      {"a:b:8080:pw:https:x", std::nullopt},
      {"a:b:8080:p:w:https", std::nullopt},  // a password with ":" cannot be read
      {"a:b:8080:pw:HTTPS", std::nullopt},
      {"a:b:8080:pw:http", std::nullopt},
      {"a:b:8080::https", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_lockfile(c.text), c.expect) << c.text;
}

// Arguments may come in any order, and one pair of surrounding double quotes is removed while
// inner quotes stay. For each flag the last occurrence decides, even when its value is invalid,
// except that an empty token does not replace an earlier one. Flag names are case-sensitive, and a
// leading blank is not trimmed. Invalid UTF-8 in the token becomes the replacement character.
TEST(ClientDiscovery, ClientArguments) {
  const std::string kPath = "C:\\Riot Games\\League of Legends\\LeagueClientUx.exe";
  const struct {
    std::vector<std::string> args;
    Creds expect;
  } cases[] = {
      {{kPath, "--app-port=1234", "--remoting-auth-token=tok"}, creds("tok", 1234)},
      {{kPath, "--remoting-auth-token=tok", "--app-port=1234"}, creds("tok", 1234)},
      {{"\"--app-port=1234\"", "\"\"--remoting-auth-token=t\"o\"k\""}, creds("t\"o\"k", 1234)},
      {{"--app-port=1234", "--app-port=x"}, std::nullopt},  // the last one decides
      {{"--app-port=x", "--app-port=1234", "--remoting-auth-token=t"}, creds("t", 1234)},
      {{"--app-port=", "--remoting-auth-token=t"}, std::nullopt},
      {{"--app-port=0", "--remoting-auth-token=t"}, std::nullopt},
      {{"--remoting-auth-token=a", "--remoting-auth-token=", "--app-port=1"}, creds("a", 1)},
      {{"--remoting-auth-token=a", "--remoting-auth-token=b", "--app-port=1"}, creds("b", 1)},
      {{"--remoting-auth-token=", "--app-port=1"}, std::nullopt},
      {{"--APP-PORT=1234", "--remoting-auth-token=t"}, std::nullopt},
      {{"--app-port=1234"}, std::nullopt},
      {{"--remoting-auth-token=t"}, std::nullopt},
      {{" --app-port=1234", "--remoting-auth-token=t"}, std::nullopt},
      {{"--app-port=1234", "--remoting-auth-token=\xFF"}, creds("\xEF\xBF\xBD", 1234)},
      {{}, std::nullopt},
  };
  // PrintToString shows the whole argument vector when a case fails.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_client_args(c.args), c.expect) << ::testing::PrintToString(c.args);
  }
}

// Only the whole name is matched: ASCII letters compare without case and the ".exe" suffix is
// optional. Any extra character before or after the name, or a different suffix, rejects it.
TEST(ClientDiscovery, ClientProcessNames) {
  const struct {
    const char* name;
    bool candidate;
  } cases[] = {
      {"LeagueClientUx.exe", true},
      {"leagueclientux.exe", true},
      {"LeagueClientUx.EXE", true},
      {"LEAGUECLIENTUX", true},
      {"LeagueClientUxRender.exe", false},
      {"LeagueClient.exe", false},
      {"LeagueClientUx.exe ", false},
      {"xLeagueClientUx.exe", false},
      {"LeagueClientUx.ex", false},
      {"LeagueClient\xC5\xAAx.exe", false},  // no case folding beyond ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(is_client_process_name(c.name), c.candidate) << c.name;

  // A process whose name does not match is skipped even when its arguments are usable. A matching
  // process whose arguments do not parse is also skipped, and the search moves on to the next
  // process.
  const std::vector<ProcessInfo> processes{
      {"bash", {"/bin/bash", "--app-port=1", "--remoting-auth-token=no"}},
      {"LeagueClientUx.exe", {"LeagueClientUx.exe", "--app-port=x"}},
      {"leagueclientux.exe", {"leagueclientux.exe", "--app-port=2", "--remoting-auth-token=yes"}},
  };
  EXPECT_EQ(find_client_process(processes), creds("yes", 2));
  EXPECT_EQ(find_client_process({processes[0], processes[1]}), std::nullopt);
}

// A folder under the system temp directory, named with a random_device number and removed together
// with its contents when the object is destroyed.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("lark-discovery-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

  // The lockfile is written in binary, so its bytes are exactly the given text, including any
  // newline.
  std::filesystem::path folder_with(const std::string& name, const std::string& lockfile) {
    const auto folder = path_ / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "lockfile", std::ios::binary) << lockfile;
    return folder;
  }

 private:
  std::filesystem::path path_;
};

// find_lockfile returns the first folder whose lockfile parses. A missing folder, a password that
// is not valid UTF-8 and the "http" protocol are each passed over.
TEST(ClientDiscovery, FoldersAreTriedInOrder) {
  TempDir tmp;
  const auto bad_utf8 = tmp.folder_with("c", "a:b:1111:\xFF:https");
  const auto malformed = tmp.folder_with("d", "a:b:2222:pw:http");
  const auto good = tmp.folder_with("e", "a:b:3333:first:https\n");
  const auto also_good = tmp.folder_with("f", "a:b:4444:second:https");
  const auto missing = tmp.path() / "nothing-here";
  const auto big = tmp.folder_with("g", std::string(100000, ' ') + "a:b:5555:pw:https");

  EXPECT_EQ(find_lockfile({missing, bad_utf8, malformed, good, also_good}), creds("first", 3333));
  // When both folders are good, the earlier one in the list wins regardless of port.
  EXPECT_EQ(find_lockfile({also_good, good}), creds("second", 4444));
  // The file padded with 100000 leading blanks is not accepted, although its text would parse once
  // trimmed.
  EXPECT_EQ(find_lockfile({missing, bad_utf8, malformed, big}), std::nullopt);
  // read_lockfile expects the folder that holds the lockfile, so passing the file itself yields
  // nothing.
  EXPECT_EQ(read_lockfile(tmp.path() / "c" / "lockfile"), std::nullopt);  // a file, not a folder
  EXPECT_EQ(find_lockfile(std::vector<std::filesystem::path>{}), std::nullopt);
}

// Without ProgramFiles, only the three fixed folders are returned. With it, a fourth folder is
// added by joining with a backslash. No separator is added when the value already ends in "\" or
// "/", and an empty value gives a relative path.
TEST(ClientDiscovery, CandidateFoldersAndTheirWinePaths) {
  EXPECT_EQ(candidate_install_folders(std::nullopt),
            (std::vector<std::string>{"C:\\Riot Games\\League of Legends",
                                      "D:\\Riot Games\\League of Legends",
                                      "/Applications/League of Legends.app/Contents/LoL"}));
  const struct {
    const char* program_files;
    const char* fourth;
  } joins[] = {
      {"C:\\Program Files", "C:\\Program Files\\Riot Games\\League of Legends"},
      {"C:\\Program Files\\", "C:\\Program Files\\Riot Games\\League of Legends"},
      {"/opt/", "/opt/Riot Games\\League of Legends"},
      {"", "Riot Games\\League of Legends"},
  };
  for (const auto& j : joins) {
    const auto folders = candidate_install_folders(std::string(j.program_files));
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[3], j.fourth);
  }
}


}  // namespace
}  // namespace lark::lcu
