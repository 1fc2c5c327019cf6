// The 91 tonewheels: wheel w sounds note 24 + w.  A wheel's phase is a pure
// function of the sample clock, so sampling a wheel that sat unused jumps
// straight to where it would have been.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// Sample of wheel w at its current wheel_phase; touches no state.
//
// Scaling: sine entries are at most 32767; the two harmonic terms add at
// most 32767 * 8 / 288 + 32767 * 9 / 380; the gain spread is at most
// 266 / 256, so organ samples stay within 35798.  All products fit in 32 bits.
int32_t wheel_sample(const j6_engine* e, uint8_t w);

// The shaped organ wheel at phase p (safe 0) over a sine table: the
// fundamental, the second and third harmonics weighted `even` and `odd` (0
// where the wheel's increment cuts them), scaled by the wheel's gain in
// 1/256.  Every term reads p >> 20 alone, which is what lets the wheel
// tables (shaped_wheels.h) hold it exactly; their generator calls this.
inline int32_t organ_shape_over(const int16_t* sine, uint32_t p, int32_t even, int32_t odd, int32_t gain) {
  int32_t o = sine[p >> 21];
  o += sine[(p >> 20) & 2047] * even / 288;
  o += sine[((p >> 21) * 3) & 2047] * odd / 380;
  return o * gain / 256;
}

inline int32_t organ_shape(uint32_t p, int32_t even, int32_t odd, int32_t gain) {
  return organ_shape_over(j6_sine, p, even, odd, gain);
}

// Harmonic weights of wheel w, 0 where its increment puts the harmonic at
// or above half the sample rate.
inline int32_t wheel_even_weight(const j6_engine* e, uint8_t w) {
  return e->wheel_inc[w] <= 0x3FFFFFFFu ? j6_wheel_even[w] : 0;
}
inline int32_t wheel_odd_weight(const j6_engine* e, uint8_t w) {
  return e->wheel_inc[w] <= 0x2AAAAAA9u ? j6_wheel_odd[w] : 0;
}

// The band-limited saw of one saw row at phase p, interpolated.
inline int32_t saw_shape(const int16_t* row, uint32_t p) {
  const uint32_t i = p >> 23;
  const int32_t f = static_cast<int32_t>((p >> 15) & 255);
  const int32_t s0 = row[i];
  const int32_t s1 = row[(i + 1) & 511];
  return s0 + (((s1 - s0) * f) >> 8);
}

// Sample of wheel w at the current clock, evaluated once per clock value.
int32_t shared_wheel_sample(j6_engine* e, uint8_t w);

// Brings wheel w's phase to the current clock without sampling it.
inline void wheel_sync(j6_engine* e, uint8_t w) {
  const uint32_t d = e->clock - e->wheel_synced[w];
  e->wheel_phase[w] += d * e->wheel_inc[w];
  e->wheel_synced[w] = e->clock;
}

// The drawbar-to-wheel mapping; drawbar must be 0..8.
uint8_t wheel_for_bar(uint8_t note, uint8_t drawbar);
