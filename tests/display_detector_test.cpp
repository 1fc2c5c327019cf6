// The row-damage detector against a plain reference (a copy of the previous
// frame compared row by row), its refresh cadence and its row hash.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "display_rig.h"
#include "j6_lcd.h"
#include "xorshift32.h"

namespace {

// Golden row hashes, computed outside this code base.
constexpr uint16_t zero_row[J6_LCD_WIDTH] = {};
static_assert(j6_lcd_row_hash(zero_row) == 0x8261A685u);

TEST(LcdRowHash, GoldenRows) {
  uint16_t ones[J6_LCD_WIDTH];
  uint16_t ramp[J6_LCD_WIDTH];
  for (unsigned c = 0; c < J6_LCD_WIDTH; ++c) {
    ones[c] = 0xFFFF;
    ramp[c] = static_cast<uint16_t>(c * 0x0111u);
  }
  EXPECT_EQ(j6_lcd_row_hash(zero_row), 0x8261A685u);
  EXPECT_EQ(j6_lcd_row_hash(ones), 0xC2F61C95u);  // high byte of each unit counts
  EXPECT_EQ(j6_lcd_row_hash(ramp), 0x0371C375u);  // column order counts
}

TEST(LcdDetector, FirstCallMarksEveryRowAndStoresTheHashes) {
  auto d = make_lcd_rig();
  std::memset(d->dirty, 0xAA, sizeof d->dirty);
  EXPECT_EQ(d->detect(), 240);
  for (unsigned r = 0; r < J6_LCD_HEIGHT; ++r) {
    EXPECT_EQ(d->dirty[r], 1) << "row " << r;
    EXPECT_EQ(d->state.row_hash[r], 0x8261A685u) << "row " << r;
  }
  EXPECT_EQ(d->detect(), 0);
  for (unsigned r = 0; r < J6_LCD_HEIGHT; ++r) EXPECT_EQ(d->dirty[r], 0) << "row " << r;
}

TEST(LcdDetector, ZeroFilledStateAgainForcesFullRefresh) {
  auto d = make_lcd_rig();
  d->detect();
  d->detect();
  d->state = j6_lcd_state{};
  EXPECT_EQ(d->detect(), 240);
  EXPECT_EQ(d->detect(), 0);
}

TEST(LcdDetector, FullRefreshOnCallsOneMoreThanAMultipleOf64) {
  auto d = make_lcd_rig();
  const std::set<unsigned> full = {1, 65, 129, 193, 257, 321};
  for (unsigned call = 1; call <= 330; ++call) {
    const int count = d->detect();
    const uint8_t want = full.count(call) ? 1 : 0;
    ASSERT_EQ(count, want ? 240 : 0) << "call " << call;
    for (unsigned r = 0; r < J6_LCD_HEIGHT; ++r) ASSERT_EQ(d->dirty[r], want) << "call " << call << " row " << r;
  }
}

TEST(LcdDetector, CadenceSurvivesTheCounterWrap) {
  auto d = make_lcd_rig();
  d->detect();
  d->state.frames = 0xFFFFFFFEu;
  EXPECT_EQ(d->detect(), 0);
  EXPECT_EQ(d->detect(), 0);
  EXPECT_EQ(d->state.frames, 0u);
  EXPECT_EQ(d->detect(), 240);
  EXPECT_EQ(d->detect(), 0);
}

struct pixel_change {
  unsigned row, col;
  uint16_t value;  // XORed into the pixel
};

struct damage_case {
  const char* name;
  std::vector<pixel_change> changes;
  std::vector<unsigned> dirty_rows;
};

std::vector<damage_case> damage_cases() {
  std::vector<damage_case> cases = {
      {"row 77 column 32", {{77, 32, 0xBEEF}}, {77}},
      {"rows 78 81 200", {{78, 32, 0x1234}, {81, 50, 0x4321}, {200, 20, 5}}, {78, 81, 200}},
      {"first pixel of row 0", {{0, 0, 0x8000}}, {0}},
      {"last pixel of row 239", {{239, 239, 1}}, {239}},
      {"two pixels of one row", {{5, 0, 1}, {5, 239, 1}}, {5}},
      {"even rows, bit 0", {}, {}},
  };
  damage_case& even = cases.back();
  for (unsigned r = 0; r < J6_LCD_HEIGHT; r += 2) {
    even.changes.push_back({r, r / 2, 1});
    even.dirty_rows.push_back(r);
  }
  return cases;
}

TEST(LcdDetector, MarksExactlyTheChangedRows) {
  for (const damage_case& c : damage_cases()) {
    SCOPED_TRACE(c.name);
    auto d = make_lcd_rig();
    d->detect();
    for (const pixel_change& p : c.changes) d->frame[p.row][p.col] ^= p.value;
    EXPECT_EQ(d->detect(), static_cast<int>(c.dirty_rows.size()));
    const std::set<unsigned> want(c.dirty_rows.begin(), c.dirty_rows.end());
    for (unsigned r = 0; r < J6_LCD_HEIGHT; ++r) EXPECT_EQ(d->dirty[r], want.count(r) ? 1 : 0) << "row " << r;
    EXPECT_EQ(d->detect(), 0);
  }
}

// Draws one of the pixel positions where off-by-one faults hide (first and
// last column, first and last row) more often than chance would.
unsigned edge_biased(uint32_t& x, unsigned size) {
  const uint32_t v = xorshift32(x);
  switch (v & 7u) {
    case 0: return 0;
    case 1: return size - 1;
    default: return (v >> 3) % size;
  }
}

// Every row gets at most one changed pixel between two detections.  For
// such changes the detector must agree with the reference exactly: a
// single-pixel change can never leave the row hash unchanged (see
// j6_lcd.h), so a "changed but clean" answer here is a fault, not a
// collision.  Rows with several changed pixels, where collisions exist,
// are covered by the constructed example in display_collision_test.cpp.
TEST(LcdDetector, AgreesWithFrameComparisonUnderRandomSinglePixelChanges) {
  for (uint32_t seed : {0x2545F491u, 0x9E3779B9u, 0x00C0FFEEu}) {
    auto d = make_lcd_rig();
    auto previous = make_lcd_rig();  // only its frame is used: the reference copy
    uint32_t x = seed;
    for (unsigned r = 0; r < J6_LCD_HEIGHT; ++r)
      for (unsigned c = 0; c < J6_LCD_WIDTH; ++c) d->frame[r][c] = static_cast<uint16_t>(xorshift32(x));
    for (unsigned step = 0; step < 400; ++step) {
      const unsigned changed_rows = xorshift32(x) % 5u;
      std::set<unsigned> touched;
      for (unsigned k = 0; k < changed_rows; ++k) {
        const unsigned row = edge_biased(x, J6_LCD_HEIGHT);
        if (!touched.insert(row).second) continue;
        uint16_t& px = d->frame[row][edge_biased(x, J6_LCD_WIDTH)];
        const uint32_t v = xorshift32(x);
        switch (v & 3u) {
          case 0: break;  // rewritten with its own value: no change
          case 1: px = static_cast<uint16_t>(px ^ (1u << ((v >> 2) & 15u))); break;
          default: px = static_cast<uint16_t>(v >> 16); break;
        }
      }
      const bool full = (d->calls % J6_LCD_FULL_REFRESH_PERIOD) == 0;  // the coming call is 1, 65, 129...
      const int count = d->detect();
      int want_count = 0;
      for (unsigned r = 0; r < J6_LCD_HEIGHT; ++r) {
        const bool changed = std::memcmp(d->frame[r], previous->frame[r], sizeof d->frame[r]) != 0;
        const uint8_t want = (full || changed) ? 1 : 0;
        want_count += want;
        ASSERT_EQ(d->dirty[r], want) << "seed " << seed << " call " << d->calls << " row " << r
                                     << (full ? " (full refresh)" : "");
      }
      ASSERT_EQ(count, want_count) << "seed " << seed << " call " << d->calls;
      std::memcpy(previous->frame, d->frame, sizeof d->frame);
    }
  }
}

}  // namespace
