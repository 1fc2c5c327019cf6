// Refresh-strip planning: a table of dirty maps with their exact strips,
// and the planning rule's invariants over random dirty maps.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "j6_lcd_strip.h"
#include "xorshift32.h"

namespace {

using strip_list = std::vector<std::pair<unsigned, unsigned>>;  // (start, count)

strip_list plan(const uint8_t* dirty) {
  strip_list out;
  j6_lcd_strip s;
  for (unsigned from = 0; j6_lcd_next_strip(dirty, from, &s); from = s.start + s.count) {
    out.emplace_back(s.start, s.count);
    if (s.count == 0 || out.size() > J6_LCD_HEIGHT) break;  // a faulty planner must not hang the test
  }
  return out;
}

struct map_case {
  const char* name;
  strip_list dirty_runs;  // (first row, length) of each dirty run
  strip_list strips;
};

const map_case map_cases[] = {
    {"clean", {}, {}},
    {"fully dirty", {{0, 240}}, {{0, 115}, {115, 115}, {230, 10}}},
    {"two clean rows bridged", {{10, 1}, {13, 1}}, {{10, 4}}},
    {"three clean rows split", {{10, 1}, {14, 1}}, {{10, 1}, {14, 1}}},
    {"row 0 alone", {{0, 1}}, {{0, 1}}},
    {"row 239 alone", {{239, 1}}, {{239, 1}}},
    {"run of 114", {{0, 114}}, {{0, 114}}},
    {"run of 115", {{0, 115}}, {{0, 115}}},
    {"run of 116", {{0, 116}}, {{0, 115}, {115, 1}}},
    {"run of 114 ending at row 239", {{126, 114}}, {{126, 114}}},
    {"run of 115 ending at row 239", {{125, 115}}, {{125, 115}}},
    {"run of 116 ending at row 239", {{124, 116}}, {{124, 115}, {239, 1}}},
    {"gap of 2 inside", {{0, 50}, {52, 48}}, {{0, 100}}},
    {"gap of 3 inside", {{0, 50}, {53, 47}}, {{0, 50}, {53, 47}}},
    {"gap of 2 reaching the cap", {{0, 113}, {115, 5}}, {{0, 113}, {115, 5}}},
    {"run of 114, gap of 2, one row past the cap", {{0, 114}, {116, 1}}, {{0, 114}, {116, 1}}},
    {"run of 112, gap of 2, last row inside the cap", {{0, 112}, {114, 1}}, {{0, 115}}},
    {"run of 115, gap of 2, run of 116", {{0, 115}, {117, 116}}, {{0, 115}, {117, 115}, {232, 1}}},
    {"run of 115, gap of 3, run of 114", {{0, 115}, {118, 114}}, {{0, 115}, {118, 114}}},
    {"gap of 2 before row 239", {{200, 37}, {239, 1}}, {{200, 40}}},
};

std::string describe(const strip_list& l) {
  std::ostringstream o;
  for (auto [start, count] : l) o << " (" << start << "," << count << ")";
  return o.str();
}

TEST(LcdStrip, PlansTheExpectedStrips) {
  for (const map_case& c : map_cases) {
    uint8_t dirty[J6_LCD_HEIGHT] = {};
    for (auto [first, length] : c.dirty_runs) std::memset(dirty + first, 1, length);
    const strip_list got = plan(dirty);
    EXPECT_EQ(got, c.strips) << c.name << ": got" << describe(got) << ", want" << describe(c.strips);
  }
}

TEST(LcdStrip, EveryOtherRowNeedsThreeStrips) {
  uint8_t dirty[J6_LCD_HEIGHT] = {};
  for (unsigned r = 0; r < J6_LCD_HEIGHT; r += 2) dirty[r] = 1;
  EXPECT_EQ(plan(dirty), (strip_list{{0, 115}, {116, 115}, {232, 7}}));
}

TEST(LcdStrip, StartsAtTheScanPositionAndLeavesTheStripAloneAtTheEnd) {
  uint8_t dirty[J6_LCD_HEIGHT] = {};
  std::memset(dirty + 10, 1, 20);
  j6_lcd_strip s{};
  ASSERT_TRUE(j6_lcd_next_strip(dirty, 15, &s));
  EXPECT_EQ(s.start, 15);
  EXPECT_EQ(s.count, 15);
  s = {7, 9};
  EXPECT_FALSE(j6_lcd_next_strip(dirty, 30, &s));
  EXPECT_FALSE(j6_lcd_next_strip(dirty, J6_LCD_HEIGHT, &s));
  EXPECT_EQ(s.start, 7);
  EXPECT_EQ(s.count, 9);
}

// The rule, stated as properties of the plan: strips ascend without
// overlap, start and end on dirty rows, hold at most J6_LCD_MAX_STRIP rows
// and no clean run longer than J6_LCD_STRIP_MAX_GAP, cover every dirty row,
// and each ends only where the next dirty row is out of its reach (too far
// past its last row, or past the size cap).  These fix the greedy plan.
TEST(LcdStrip, RandomDirtyMapsKeepThePlanningRule) {
  uint32_t x = 0x5EED1234u;
  for (unsigned trial = 0; trial < 3000; ++trial) {
    uint8_t dirty[J6_LCD_HEIGHT] = {};
    // Runs of dirty and clean rows with lengths drawn around the boundaries.
    const unsigned dirty_len_max = 1u + xorshift32(x) % 130u;
    const unsigned clean_len_max = 1u + xorshift32(x) % 6u;
    for (unsigned r = xorshift32(x) % 4u; r < J6_LCD_HEIGHT;) {
      const unsigned run = 1u + xorshift32(x) % dirty_len_max;
      for (unsigned k = 0; k < run && r < J6_LCD_HEIGHT; ++k) dirty[r++] = 1;
      r += 1u + xorshift32(x) % clean_len_max;
    }
    const strip_list strips = plan(dirty);
    std::vector<bool> covered(J6_LCD_HEIGHT, false);
    unsigned prev_end = 0;
    for (auto [start, count] : strips) {
      SCOPED_TRACE(::testing::Message() << "trial " << trial << " strip (" << start << "," << count << ")");
      const unsigned last = start + count - 1;
      ASSERT_GE(count, 1u);
      ASSERT_LE(count, J6_LCD_MAX_STRIP);
      ASSERT_GE(start, prev_end);
      ASSERT_LT(last, J6_LCD_HEIGHT);
      ASSERT_TRUE(dirty[start] && dirty[last]);
      for (unsigned r = prev_end; r < start; ++r) ASSERT_FALSE(dirty[r]) << "dirty row " << r << " skipped";
      unsigned clean_run = 0;
      for (unsigned r = start; r <= last; ++r) {
        clean_run = dirty[r] ? 0 : clean_run + 1;
        ASSERT_LE(clean_run, J6_LCD_STRIP_MAX_GAP) << "row " << r;
        covered[r] = true;
      }
      unsigned next = last + 1;
      while (next < J6_LCD_HEIGHT && !dirty[next]) ++next;
      if (next < J6_LCD_HEIGHT) {
        const bool too_far = next - last - 1 > J6_LCD_STRIP_MAX_GAP;
        const bool past_cap = next - start >= J6_LCD_MAX_STRIP;
        ASSERT_TRUE(too_far || past_cap) << "strip ended early; next dirty row " << next;
      }
      prev_end = last + 1;
    }
    for (unsigned r = 0; r < J6_LCD_HEIGHT; ++r) {
      if (dirty[r]) {
        ASSERT_TRUE(covered[r]) << "trial " << trial << " dirty row " << r << " not covered";
      }
    }
  }
}

}  // namespace
