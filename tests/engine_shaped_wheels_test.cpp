// The wheel tables of the fast core (shaped_wheels.h) against the engine's
// shaping formula, for every wheel, weight pair and index.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shaped_wheels.h"
#include "tonewheel.h"

namespace {

// Phases with top 12 bits q: the lowest, the highest and one in between,
// since the tables claim the value depends on those bits alone.
uint32_t phase_of(uint32_t q, int which) {
  const uint32_t low[3] = {0, 0xFFFFFu, 0x5A5A5u};
  return q << 20 | low[which];
}

// Every wheel with its own weights and with the weights its increment can
// cut to (even and odd, even only, neither), every index: the split rows.
TEST(ShapedWheels, SplitRowsAreTheShapingFormula) {
  uint64_t checked = 0, wrong = 0;
  std::string first;
  for (int w = 0; w < J6_WHEELS; ++w) {
    const int32_t even = j6_wheel_even[w], odd = j6_wheel_odd[w], gain = j6_wheel_gain[w];
    const int32_t pairs[3][2] = {{even, odd}, {even, 0}, {0, 0}};
    for (const auto& pair : pairs) {
      const shaped_rows rows = shaped_rows_for(pair[0], pair[1]);
      for (uint32_t q = 0; q < kShapedIndices; ++q)
        for (int which = 0; which < 3; ++which) {
          const uint32_t p = phase_of(q, which);
          const int32_t want = organ_shape(p, pair[0], pair[1], gain);
          const int32_t got = shaped_split(rows, gain, p);
          ++checked;
          if (got != want && wrong++ == 0)
            first = "wheel " + std::to_string(w) + " weights " + std::to_string(pair[0]) + "/" +
                    std::to_string(pair[1]) + " phase " + std::to_string(p) + ": " + std::to_string(got) +
                    " for " + std::to_string(want);
        }
    }
  }
  EXPECT_EQ(0u, wrong) << "first: " << first;
  EXPECT_EQ(uint64_t{J6_WHEELS} * 3 * kShapedIndices * 3, checked);
}

// Each split row alone is its term of the formula: the odd rows hold the
// fundamental with the third harmonic, the even rows the second harmonic.
TEST(ShapedWheels, SplitRowsHoldOneTermEach) {
  for (int odd = -9; odd <= 9; ++odd)
    for (uint32_t i = 0; i < 2048; ++i)
      ASSERT_EQ(organ_shape(i << 21, 0, odd, 256), j6_shaped_odd[odd + 9][i]) << "odd " << odd << " entry " << i;
  for (int k = 0; k < kShapedEvenRows; ++k)
    for (uint32_t j = 0; j < 2048; ++j)
      ASSERT_EQ(j6_sine[j] * kShapedEvenWeight[k] / 288, j6_shaped_even[k][j]) << "row " << k << " entry " << j;
  EXPECT_EQ(0, j6_shaped_even[1][512]) << "row 1 is the cut second harmonic";
}

#if J6_SHAPED_WHEEL_TABLE
TEST(ShapedWheels, WholeWheelTableIsTheShapingFormula) {
  for (int w = 0; w < J6_WHEELS; ++w)
    for (uint32_t q = 0; q < kShapedIndices; ++q)
      for (int which = 0; which < 3; ++which) {
        const uint32_t p = phase_of(q, which);
        ASSERT_EQ(organ_shape(p, j6_wheel_even[w], j6_wheel_odd[w], j6_wheel_gain[w]), j6_shaped_wheel[w][q])
            << "wheel " << w << " phase " << p;
      }
}
#endif


}  // namespace
