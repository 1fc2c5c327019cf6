// Every engine table recomputed from its rule, here and independently of the
// generator, and compared entry by entry; plus the facts the other stages
// lean on (ranges, monotony, the clamped saw entries, the last entries).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "j6_engine.h"

namespace {

constexpr double kTurn = 2.0 * std::numbers::pi;

TEST(EngineTables, SineIsRoundedScaledSine) {
  for (int i = 0; i < 2048; ++i)
    EXPECT_EQ(j6_sine[i], std::lround(32767.0 * std::sin(kTurn * i / 2048.0))) << "entry " << i;
  EXPECT_EQ(j6_sine[0], 0);
  EXPECT_EQ(j6_sine[512], 32767);
  EXPECT_EQ(j6_sine[1536], -32767);
}

TEST(EngineTables, NoteIncrementIsEqualTemperamentAt44100) {
  for (int n = 0; n < 128; ++n) {
    const double hz = 440.0 * std::exp2((n - 69) / 12.0);
    EXPECT_EQ(j6_note_inc[n], static_cast<uint32_t>(std::llround(std::ldexp(hz, 32) / 44100.0))) << "note " << n;
  }
  // Wheel 90 sounds note 114, the highest increment the wheels use.
  EXPECT_EQ(j6_note_inc[114], 576549277u);
}

TEST(EngineTables, WheelShapesFollowTheirModularRules) {
  const int even_cycle[3] = {1, 8, -6};
  for (int w = 0; w < J6_WHEELS; ++w) {
    EXPECT_EQ(j6_wheel_even[w], even_cycle[w % 3]) << "wheel " << w;
    EXPECT_EQ(j6_wheel_odd[w], (11 * w + 5) % 19 - 9) << "wheel " << w;
    EXPECT_EQ(j6_wheel_gain[w], 246 + (13 * w + 7) % 21) << "wheel " << w;
    EXPECT_GE(j6_wheel_odd[w], -9);
    EXPECT_LE(j6_wheel_odd[w], 9);
    EXPECT_GE(j6_wheel_gain[w], 246);
    EXPECT_LE(j6_wheel_gain[w], 266);
  }
}

TEST(EngineTables, FixedListsHoldTheirValues) {
  const uint8_t harmonics[8] = {1, 2, 3, 5, 9, 17, 33, 63};
  const int8_t offsets[J6_BARS] = {-12, 7, 0, 12, 19, 24, 28, 31, 36};
  const uint16_t pulls[9] = {0, 23, 32, 45, 64, 91, 128, 181, 256};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(j6_saw_harmonics[i], harmonics[i]) << "row " << i;
  for (int i = 0; i < J6_BARS; ++i) EXPECT_EQ(b3_offset[i], offsets[i]) << "drawbar " << i;
  for (int p = 0; p < 9; ++p) EXPECT_EQ(pull_q8[p], pulls[p]) << "position " << p;
}

TEST(EngineTables, DrawbarPullIsThreeDecibelsPerStep) {
  EXPECT_EQ(pull_q8[0], 0);
  for (int p = 1; p <= 8; ++p)
    EXPECT_EQ(pull_q8[p], std::lround(256.0 * std::pow(std::numbers::sqrt2, p - 8))) << "position " << p;
}

TEST(EngineTables, SawRowsAreBandLimitedRampsClampedAt32760) {
  const double scale = 0.9 * 2.0 / std::numbers::pi * 32767.0;
  int clamped = 0;
  for (int r = 0; r < 8; ++r) {
    bool row_reaches_clamp = false;
    for (int i = 0; i < 512; ++i) {
      double sum = 0.0;
      for (int h = j6_saw_harmonics[r]; h >= 1; --h) sum += (h % 2 ? 1.0 : -1.0) * std::sin(kTurn * h * i / 512.0) / h;
      const double raw = std::round(scale * sum);  // half away from zero
      const double want = std::fmax(-32760.0, std::fmin(32760.0, raw));
      EXPECT_EQ(j6_saw_lut[r][i], want) << "row " << r << " entry " << i;
      if (raw != want) ++clamped;
      if (std::fabs(want) == 32760.0) row_reaches_clamp = true;
    }
    EXPECT_EQ(row_reaches_clamp, r >= 5) << "row " << r;
    // Each row rises through zero at entry 0 and jumps at entry 256.
    EXPECT_EQ(j6_saw_lut[r][0], 0) << "row " << r;
    EXPECT_EQ(j6_saw_lut[r][256], 0) << "row " << r;
  }
  EXPECT_EQ(clamped, 16);
}

TEST(EngineTables, RotorBreatheIsTruncatedSine) {
  int low = 0, high = 0;
  for (int i = 0; i < 2048; ++i) {
    EXPECT_EQ(j6_rotor_breathe[i], std::trunc(29.787 * std::sin(kTurn * i / 2048.0))) << "entry " << i;
    low = std::min<int>(low, j6_rotor_breathe[i]);
    high = std::max<int>(high, j6_rotor_breathe[i]);
  }
  EXPECT_EQ(low, -29);
  EXPECT_EQ(high, 29);
}

// entry i = floor(x K / (x + K)) with x = 512 i, checked as the bracket
// e (x + K) <= x K < (e + 1) (x + K).
void expect_clip_table(const uint16_t (&table)[2049], int64_t k, uint16_t last) {
  for (int64_t i = 0; i < 2049; ++i) {
    const int64_t x = 512 * i, e = table[i];
    EXPECT_LE(e * (x + k), x * k) << "K " << k << " entry " << i;
    EXPECT_GT((e + 1) * (x + k), x * k) << "K " << k << " entry " << i;
    if (i > 0) {
      EXPECT_GE(table[i], table[i - 1]) << "K " << k << " entry " << i;
    }
  }
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[2048], last);
}

TEST(EngineTables, SoftClipTablesSampleTheCurveEvery512) {
  expect_clip_table(j6_clip_16500, 16500, 16244);
  expect_clip_table(j6_clip_20500, 20500, 20106);
  expect_clip_table(j6_clip_30000, 30000, 29165);
}

// entry i (i >= 1) = min(32767, floor(K 32767 / (256 i))): the gain that
// brings a level of exactly 256 i down to K, never above unity.
void expect_guard_table(const uint16_t (&table)[1024], int64_t k, uint16_t last) {
  EXPECT_EQ(table[0], 32767);
  for (int64_t i = 1; i < 1024; ++i) {
    const int64_t level = 256 * i, g = table[i];
    if (g < 32767) {
      EXPECT_LE(g * level, k * 32767) << "K " << k << " entry " << i;
      EXPECT_GT((g + 1) * level, k * 32767) << "K " << k << " entry " << i;
    } else {
      EXPECT_LE(level, k) << "K " << k << " entry " << i << " at unity above the threshold";
    }
  }
  EXPECT_EQ(table[1023], last);
}

TEST(EngineTables, GuardTablesHoldTheThresholdGain) {
  expect_guard_table(j6_guard_input_q15, 15000, 1876);
  expect_guard_table(j6_guard_output_q15, 27000, 3378);
}

}  // namespace
