// Row-hash collisions: a single changed pixel always changes the hash; two
// changed pixels can leave it unchanged, and the detector then misses the
// change until the next full refresh.
#include <gtest/gtest.h>

#include "display_rig.h"
#include "j6_lcd.h"
#include "xorshift32.h"

namespace {

struct pixel_pair {
  unsigned col;  // the pair is columns col and col + 1
  uint16_t first, second;
};

// Finds new values for two adjacent pixels of `row` that keep its hash.
// After the pixel at `col` the hash state is x = (s ^ p) * prime.  A value
// a' for that pixel whose state x' agrees with x in its upper 16 bits can
// be undone by the next pixel: choosing p' = p_next ^ (x ^ x') makes
// x' ^ p' equal x ^ p_next, and every later step sees the same state.
bool find_adjacent_pair_collision(const uint16_t* row, pixel_pair* out) {
  uint32_t s = J6_LCD_HASH_BASIS;
  for (unsigned col = 0; col + 1 < J6_LCD_WIDTH; ++col) {
    const uint32_t x = (s ^ row[col]) * J6_LCD_HASH_PRIME;
    for (uint32_t a = 0; a <= 0xFFFF; ++a) {
      if (a == row[col]) continue;
      const uint32_t delta = x ^ ((s ^ a) * J6_LCD_HASH_PRIME);
      if (delta >> 16 == 0) {
        *out = {col, static_cast<uint16_t>(a), static_cast<uint16_t>(row[col + 1] ^ delta)};
        return true;
      }
    }
    s = x;
  }
  return false;
}

TEST(LcdRowHash, BlankRowHasATwoPixelCollision) {
  const uint16_t blank[J6_LCD_WIDTH] = {};
  pixel_pair pair{};
  ASSERT_TRUE(find_adjacent_pair_collision(blank, &pair));
  EXPECT_EQ(pair.col, 3u);
  EXPECT_EQ(pair.first, 0xA30F);
  EXPECT_EQ(pair.second, 0xA8BD);
  uint16_t drawn[J6_LCD_WIDTH] = {};
  drawn[3] = 0xA30F;
  drawn[4] = 0xA8BD;
  EXPECT_EQ(j6_lcd_row_hash(drawn), j6_lcd_row_hash(blank));
  EXPECT_EQ(j6_lcd_row_hash(drawn), 0x8261A685u);
}

// The bijection argument behind the exact random comparison: every other
// value of one pixel gives another hash.
TEST(LcdRowHash, NoSinglePixelChangeKeepsTheHash) {
  uint16_t row[J6_LCD_WIDTH];
  uint32_t x = 0x1234567u;
  for (uint16_t& px : row) px = static_cast<uint16_t>(xorshift32(x));
  const uint32_t h = j6_lcd_row_hash(row);
  for (unsigned col : {0u, 119u, 239u}) {
    const uint16_t kept = row[col];
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
      if (v == kept) continue;
      row[col] = static_cast<uint16_t>(v);
      ASSERT_NE(j6_lcd_row_hash(row), h) << "column " << col << " value " << v;
    }
    row[col] = kept;
  }
}

TEST(LcdDetector, CollidingChangeIsUnseenUntilTheNextFullRefresh) {
  auto d = make_lcd_rig();
  ASSERT_EQ(d->detect(), 240);
  d->frame[120][3] = 0xA30F;
  d->frame[120][4] = 0xA8BD;
  for (unsigned call = 2; call <= 64; ++call) {
    ASSERT_EQ(d->detect(), 0) << "call " << call;
    ASSERT_EQ(d->dirty[120], 0) << "call " << call;
  }
  EXPECT_EQ(d->detect(), 240);  // call 65
  EXPECT_EQ(d->dirty[120], 1);
  EXPECT_EQ(d->detect(), 0);
}

}  // namespace
