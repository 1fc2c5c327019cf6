// The wheel tables of the fast core (shaped_wheels.h) against the engine's
// shaping formula, for every wheel, weight pair and index; and the vector
// wheel loops (wheel_vector.h) against the scalar loop they replace.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shaped_wheels.h"
#include "tonewheel.h"
#include "xorshift32.h"
#if J6_WHEEL_VECTOR_X86
#include "wheel_vector.h"
#endif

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

#if J6_WHEEL_VECTOR_X86
// The scalar loops the vector forms replace.
uint32_t fill_scalar(const int32_t* table, uint32_t p, uint32_t inc, int32_t* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    p += inc;
    out[i] = table[p >> 20];
  }
  return p;
}

uint32_t weigh_scalar(const int32_t* table, uint32_t p, uint32_t inc, int32_t drive, int32_t leak, int32_t* t,
                      int32_t* s, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    p += inc;
    t[i] += table[p >> 20] * drive;
    if (s != nullptr) s[i] += table[p >> 20] * leak;
  }
  return p;
}

struct vector_form {
  const char* name;
  uint32_t (*fill)(const int32_t*, uint32_t, uint32_t, int32_t*, uint32_t);
  uint32_t (*weigh)(const int32_t*, uint32_t, uint32_t, int32_t, int32_t, int32_t*, int32_t*, uint32_t);
  bool runs;
};

// Every length up to past two vector widths and a steady chunk, phases
// that wrap inside the run, the largest weights and negative samples; the
// sums start non-zero so that the forms must add, not store.
TEST(WheelVector, LoopsGiveTheScalarValuesForEveryLength) {
  const vector_form forms[] = {{"sse2", wheel_fill_sse2, wheel_weigh_sse2, true},
                               {"avx2", wheel_fill_avx2, wheel_weigh_avx2, wheel_vector_has_avx2()}};
  uint32_t x = 0x1234567u;
  for (const vector_form& f : forms) {
    if (!f.runs) continue;
    for (int w : {0, 45, 90}) {
      const int32_t* table = j6_shaped_wheel[w];
      for (uint32_t n = 0; n <= 70; ++n) {
        const uint32_t p = xorshift32(x), inc = n % 2 ? j6_note_inc[24 + w] : 0xFFFFF000u;
        const int32_t drive = n % 3 ? 27648 : 1, leak = n % 5 ? 255 : 0;
        std::vector<int32_t> want(72, -7), got(72, -7), ts(72), tg(72), ss(72), sg(72);
        for (uint32_t i = 0; i < 72; ++i) ts[i] = tg[i] = ss[i] = sg[i] = static_cast<int32_t>(i * 1000) - 30000;
        EXPECT_EQ(fill_scalar(table, p, inc, want.data(), n), f.fill(table, p, inc, got.data(), n)) << f.name;
        EXPECT_EQ(want, got) << f.name << " fill, wheel " << w << ", " << n << " frames";
        const bool leaking = n % 4 != 0;
        EXPECT_EQ(weigh_scalar(table, p, inc, drive, leak, ts.data(), leaking ? ss.data() : nullptr, n),
                  f.weigh(table, p, inc, drive, leak, tg.data(), leaking ? sg.data() : nullptr, n));
        EXPECT_EQ(ts, tg) << f.name << " weigh, wheel " << w << ", " << n << " frames";
        EXPECT_EQ(ss, sg) << f.name << " weigh (leak), wheel " << w << ", " << n << " frames";
      }
    }
  }
}
#endif

}  // namespace
