#include "json/path_text.hpp"

#include <gtest/gtest.h>

namespace lark::json {
namespace {

TEST(PathText, Utf16BecomesUtf8WithUnpairedSurrogatesReplaced) {
  const struct {
    std::wstring utf16;
    std::string utf8;
  } cases[] = {
      {L"", ""},
      {L"Downloads", "Downloads"},
      {{L'D', 0x00F1, 0x4E2D}, "D\xC3\xB1\xE4\xB8\xAD"},
      {{0xD83D, 0xDE00, L'x'}, "\xF0\x9F\x98\x80x"},                // a pair: one code point
      {{L'a', 0xD800, L'b'}, "a\xEF\xBF\xBD" "b"},                   // a lone high surrogate
      {{L'a', 0xDC00}, "a\xEF\xBF\xBD"},                             // a lone low surrogate at the end
      {{0xD800}, "\xEF\xBF\xBD"},                                    // a high one at the end
      {{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},                // reversed: two replacements
      {{0xD800, 0xD800, 0xDC00}, "\xEF\xBF\xBD\xF0\x90\x80\x80"},    // the second one pairs
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_to_utf8_lossy(c.utf16), c.utf8);
  }
}

#ifdef _WIN32
TEST(PathText, WindowsPathWithAnUnpairedSurrogateIsTextNotAnError) {
  const std::filesystem::path path(std::wstring{L'C', L':', L'\\', 0xD800, L'x', L'\\', L'f'});
  EXPECT_EQ(path_to_utf8(path), "C:\\\xEF\xBF\xBDx\\f");
  EXPECT_EQ(path_to_utf8(L"C:\\Jugador \u00f1"), "C:\\Jugador \xC3\xB1");
}
#endif

}  // namespace
}  // namespace lark::json
