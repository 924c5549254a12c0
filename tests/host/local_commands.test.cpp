/*
 * Tests for the local commands: the session token rule, the session commands run against an
 * in-memory store, the export validator and file name, and save_export writing to a temporary
 * folder, including its failure answers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "fakes/temp_folder.hpp"
#include "host/local_commands.hpp"
#include "json/path_text.hpp"

using namespace lark::host;
namespace fs = std::filesystem;

namespace {

// `broken` makes every operation fail. `writes` counts write calls, even those that fail.
struct MemoryStore : SecretStore {
  std::optional<std::string> secret;
  bool broken = false;
  int writes = 0;
  Read read() override {
    if (broken) return {Status::failed, {}};
    if (!secret) return {Status::not_found, {}};
    return {Status::ok, *secret};
  }
  Status write(std::string_view s) override {
    ++writes;
    if (broken) return Status::failed;
    secret = std::string(s);
    return Status::ok;
  }
  Status erase() override {
    if (broken) return Status::failed;
    if (!secret) return Status::not_found;
    secret.reset();
    return Status::ok;
  }
};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }
// The answer's JSON text for a path (Windows paths hold "\", which JSON escapes).
std::string path_answer(const fs::path& p) {
  // Converted to UTF-8 first, then dumped as a JSON string, which escapes "\".
  return nlohmann::json(lark::json::path_to_utf8(p)).dump();
}

}  // namespace

// A valid token is 32 to 128 characters, each a letter, a digit, '-' or '_'. Length counts bytes,
// so the 32-byte non-ASCII token is refused for its characters.
TEST(SessionToken, Rule) {
  const std::string ok32(32, 'a');
  struct Case {
    std::string token;
    bool valid;
  };
  const std::vector<Case> cases = {
      {std::string(31, 'a'), false},
      {ok32, true},
      {std::string(128, 'Z'), true},
      {std::string(129, 'Z'), false},
      {"abcdefghijklmnopqrstuvwxyz-_0123456789ABCDEF", true},
      {ok32 + ".", false},
      {ok32.substr(1) + " ", false},
      {ok32.substr(2) + "\xC3\xB1", false},  // 32 bytes, but not ASCII
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_session_token(c.token), c.valid) << c.token;
}

// A stored token loads back as a JSON string. Clearing twice answers null both times.
TEST(SessionCommands, StoreLoadClear) {
  MemoryStore store;
  EXPECT_EQ(session_load(store).value, "null");
  const std::string token = std::string(64, 'k') + "-_";
  EXPECT_TRUE(session_store(store, token).ok);
  auto loaded = session_load(store);
  EXPECT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.value, quoted(token));

  // An invalid token is refused before the store is touched; the stored one stays.
  const int writes = store.writes;
  // 31 and 129 are just outside the length range. 40 dots have a valid length but invalid
  // characters.
  for (const auto& bad : {std::string(31, 'a'), std::string(129, 'a'), std::string(40, '.')}) {
    auto answer = session_store(store, bad);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "\"store_error\"");
  }
  EXPECT_EQ(store.writes, writes);
  EXPECT_EQ(session_load(store).value, quoted(token));

  EXPECT_EQ(session_clear(store).value, "null");
  EXPECT_EQ(session_clear(store).value, "null");  // nothing to delete still succeeds
  EXPECT_EQ(session_load(store).value, "null");
}

// A 20-character stored secret fails the token rule, so load answers null but does not erase it.
TEST(SessionCommands, InvalidStoredSecretReadsAsNullAndStays) {
  MemoryStore store;
  store.secret = std::string(20, 'x');
  EXPECT_EQ(session_load(store).value, "null");
  EXPECT_TRUE(store.secret.has_value());
}

// A 40-character token is valid, so every failure here comes from the store itself.
TEST(SessionCommands, StoreFailuresAreTheWord) {
  MemoryStore store;
  store.broken = true;
  for (const auto& answer : {session_load(store), session_store(store, std::string(40, 'a')),
                             session_clear(store)}) {
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "\"store_error\"");
  }
}

// The whole text must be one JSON value, with only white space around it. Nesting depth 127 is
// accepted and 128 refused. A number that overflows a double (1e400) is refused while 1e308 is
// accepted. A lone surrogate escape, an invalid byte and any NUL byte are refused.
TEST(ExportValidator, Table) {
  // For example, nested(2) is "[[]]".
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"{}", true},
      {" \t\r\n{} \n", true},
      {"42", true},
      {"\"just a string\"", true},
      {"null", true},
      {"{} {}", false},
      {"{} x", false},
      {"", false},
      {"   ", false},
      {nested(127), true},
      {nested(128), false},
      {"\xEF\xBB\xBF{}", false},  // a byte-order mark is not white space
      {"1e400", false},
      {"[1e308]", true},
      {"-1e400", false},
      {"{\"a\":1,}", false},
      {"[1,2", false},
      {"\"\\ud800\"", false},
      {"\"\xFF\"", false},
      // A NUL byte ends the text for the underlying reader; whatever follows must still count.
      {std::string("{}\0 x", 5), false},
      {std::string("92233720\0\0\0e5", 12), false},
      {std::string("\0", 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_export(c.text), c.valid) << c.text.substr(0, 40);
  }
}

// The name uses whole seconds since the epoch: 999 ms are dropped, and a time before the epoch
// gives 0.
TEST(ExportFileName, FromTheInjectedClock) {
  using namespace std::chrono;
  EXPECT_EQ(export_file_name(system_clock::time_point{}), "larkspiral-export-0.json");
  EXPECT_EQ(export_file_name(system_clock::time_point{seconds{1700000000} + milliseconds{999}}),
            "larkspiral-export-1700000000.json");
  EXPECT_EQ(export_file_name(system_clock::time_point{seconds{-5}}), "larkspiral-export-0.json");
}

// The text is written byte for byte, outer spaces included. A second save in the same second gets
// the same name and replaces the file.
TEST(SaveExport, WritesTheTextUnchangedAndReplacesWithinOneSecond) {
  auto dir = lark::fakes::make_temp_folder("lark-host-export-");
  ExportEnv env;
  env.downloads_folder = [dir] { return dir; };
  env.clock = [] { return std::chrono::system_clock::time_point{std::chrono::seconds{1234}}; };

  auto first = save_export(env, " {} ");
  ASSERT_TRUE(first.ok) << first.value;
  const auto path = dir / "larkspiral-export-1234.json";
  EXPECT_EQ(first.value, path_answer(path));
  EXPECT_EQ(lark::fakes::read_file_bytes(path), " {} ");

  ASSERT_TRUE(save_export(env, "[1,2,3]").ok);
  EXPECT_EQ(lark::fakes::read_file_bytes(path), "[1,2,3]");
  // Only the export itself remains: no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  fs::remove_all(dir);
}

// The folder name is built from UTF-8, and CR LF and LF line breaks both survive unchanged.
TEST(SaveExport, KeepsLineBreaksByteForByteInAFolderNamedOutsideAscii) {
  auto root = lark::fakes::make_temp_folder("lark-host-export-names-");
  const auto dir = root / lark::json::path_from_utf8("Téléchargements 下载");
  fs::create_directories(dir);
  ExportEnv env;
  env.downloads_folder = [dir] { return dir; };
  env.clock = [] { return std::chrono::system_clock::time_point{std::chrono::seconds{5}}; };
  const std::string text = "{\n  \"a\": [1,\r\n 2]\n}\n";
  auto answer = save_export(env, text);
  ASSERT_TRUE(answer.ok) << answer.value;
  const auto path = dir / "larkspiral-export-5.json";
  EXPECT_EQ(answer.value, path_answer(path));
  EXPECT_EQ(lark::fakes::read_file_bytes(path), text);
  fs::remove_all(root);
}

// at_limit is 2 quotes plus kMaxExportBytes - 2 characters, exactly the limit, and `over` is one
// byte more. A missing folder is not created and answers write_failed.
TEST(SaveExport, SizeLimitAndFailures) {
  auto dir = lark::fakes::make_temp_folder("lark-host-limits-");
  ExportEnv env;
  env.downloads_folder = [dir] { return dir; };

  // Exactly the limit passes; one byte more is refused without being read.
  std::string at_limit = "\"" + std::string(kMaxExportBytes - 2, 'a') + "\"";
  EXPECT_TRUE(save_export(env, at_limit).ok);
  std::string over = at_limit + " ";
  EXPECT_EQ(save_export(env, over).value, "\"invalid_export\"");
  EXPECT_EQ(save_export(env, "{} x").value, "\"invalid_export\"");

  ExportEnv none;
  none.downloads_folder = [] { return std::nullopt; };
  EXPECT_EQ(save_export(none, "{}").value, "\"no_downloads_folder\"");

  ExportEnv missing;
  missing.downloads_folder = [dir] { return dir / "does-not-exist"; };
  EXPECT_EQ(save_export(missing, "{}").value, "\"write_failed\"");
  EXPECT_FALSE(fs::exists(dir / "does-not-exist"));
  fs::remove_all(dir);
}

