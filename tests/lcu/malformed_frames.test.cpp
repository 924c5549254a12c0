// Damaged frames must be dropped cleanly (the sanitizer build runs this too).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "lcu/events.hpp"

namespace lark::lcu {
namespace {

// Reads the champ-select fixture in binary mode so every byte reaches the parser as stored; the
// first test asserts that the whole frame reads as an event, so a missing fixture shows up there.
std::string champ_select_frame() {
  std::ifstream in(
      std::filesystem::path(LARK_FIXTURES_DIR) / "contract/frames/champ-select-session.json",
      std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MalformedFrames, TruncatedFramesAreIgnored) {
  const std::string frame = champ_select_frame();
  ASSERT_TRUE(parse_wamp_event(frame).event);
  // Cuts at 0, 11, 22 and so on, always short of the full length, so every prefix tried is
  // incomplete and must come back ignored.
  for (std::size_t n = 0; n < frame.size(); n += 11) {
    const RouteResult r = parse_wamp_event(std::string_view(frame).substr(0, n));
    EXPECT_EQ(r.outcome, RouteResult::Outcome::ignored) << n;
  }
}

TEST(MalformedFrames, DamagedBytesNeverYieldAPartialEvent) {
  const std::string frame = champ_select_frame();
  // A fixed seed damages the same bytes on every run, so any failure repeats.
  std::mt19937 rng(2024);
  const char bytes[] = {'"', '[', ']', '{', '}', ',', ':', '-', '.', 'e', '0', '\0', '\xFF', 'n'};
  for (int round = 0; round < 1000; ++round) {
    std::string damaged = frame;
    for (int k = 0; k < 1 + round % 3; ++k) {
      // Round r overwrites 1 + r % 3 bytes, so rounds cycle through one, two and three changes,
      // each taking a byte from `bytes`.
      damaged[rng() % damaged.size()] = bytes[rng() % sizeof bytes];
    }
    const RouteResult r = parse_wamp_event(damaged);
    // The damaged text may still read; what matters is that an event is present exactly when the
    // outcome says event.
    EXPECT_EQ(r.event.has_value(), r.outcome == RouteResult::Outcome::event);
    if (r.event) {
      // Whatever still reads writes a complete, readable object.
      const std::string out = lcu_event_json(*r.event);
      EXPECT_TRUE(json::parse(out).has_value()) << out;
    }
  }
}

}  // namespace
}  // namespace lark::lcu
