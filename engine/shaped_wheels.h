// The shaped organ wheel (organ_shape in tonewheel.h) by table lookup.
//
// Every term of the shaped value reads the phase's top 12 bits alone: the
// fundamental and the third harmonic index the sine by p >> 21, the second
// harmonic by (p >> 20) & 2047.  For a wheel whose weights are fixed the
// shaped value is therefore a 4096-entry function of p >> 20.  Two forms:
//
// - the whole wheel: j6_shaped_wheel[w][p >> 20] is the sample of wheel w
//   with its own weights (j6_wheel_even, j6_wheel_odd, j6_wheel_gain), one
//   load a sample.  91 x 4096 int32, about 1.4 MiB: the workstation's form,
//   present where J6_SHAPED_WHEEL_TABLE is 1 and left out of the device
//   image, whose flash it would not fit.
// - split by term: j6_shaped_odd[odd + 9][p >> 21] is the fundamental plus
//   trunc(third harmonic x odd / 380); j6_shaped_even[row][(p >> 20) & 2047]
//   is trunc(second harmonic x even / 288) for the even weight of that row
//   (kShapedEvenWeight).  Their sum is the o of organ_shape (integer
//   addition, no term is rounded twice), and trunc(o x gain / 256) follows
//   at run time.  Any weight pair the engine can form, 164 KiB: the form the
//   device can hold in flash beside the update stage.
//
// Both are written at build time by tools/j6_tablegen.cpp through
// organ_shape_over itself, so every entry is the engine's own formula;
// tests/engine_shaped_wheels_test.cpp checks each entry against
// organ_shape for every wheel, reachable weight pair and index.
//
// Scaling: whole-wheel entries lie within +-35798 (tonewheel.h); odd
// entries within +-(32767 + 776), even entries within +-910, so their sum
// times a gain of at most 266 stays below 2^24.
#pragma once

#include <cstdint>

#include "j6_engine.h"

#ifndef J6_SHAPED_WHEEL_TABLE
#define J6_SHAPED_WHEEL_TABLE 0
#endif

inline constexpr int kShapedIndices = 4096;  // p >> 20
inline constexpr int kShapedOddRows = 19;    // odd weights -9..9
inline constexpr int kShapedEvenRows = 4;
// The even weights a wheel can have: j6_wheel_even's three values, and 0
// where the increment cuts the second harmonic.
inline constexpr int8_t kShapedEvenWeight[kShapedEvenRows] = {-6, 0, 1, 8};

extern const int32_t j6_shaped_odd[kShapedOddRows][2048];
extern const int16_t j6_shaped_even[kShapedEvenRows][2048];
#if J6_SHAPED_WHEEL_TABLE
extern const int32_t j6_shaped_wheel[J6_WHEELS][kShapedIndices];
// j6_sine widened to 32 bits, entry for entry, for the vector code's
// gathers (rotor_vector.h), which read whole words.
extern const int32_t j6_sine_wide[2048];
#endif

// The split rows of one weight pair: `even` one of kShapedEvenWeight and
// `odd` within -9..9, as every wheel's weights are (wheel_even_weight and
// wheel_odd_weight give a wheel's own weight or 0).
struct shaped_rows {
  const int32_t* odd;
  const int16_t* even;
};

inline shaped_rows shaped_rows_for(int32_t even, int32_t odd) {
  int k = kShapedEvenRows - 1;
  while (k > 0 && kShapedEvenWeight[k] != even) --k;
  return {j6_shaped_odd[odd + 9], j6_shaped_even[k]};
}

// organ_shape(p, even, odd, gain) through the split rows of (even, odd).
inline int32_t shaped_split(const shaped_rows& r, int32_t gain, uint32_t p) {
  return (r.odd[p >> 21] + r.even[(p >> 20) & 2047]) * gain / 256;
}
