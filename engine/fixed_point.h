// The engine's shared fixed-point rules.  Every stage and every reference
// formula of the host programs uses exactly these, so each rule is written
// once here and tested at its boundaries.
//
// Conventions: working samples are int32, stored samples int16; "/" on a
// signed value truncates toward zero, ">>" on a signed value is arithmetic
// (floor).  Which one a rule uses is part of its contract.  Sums and
// products that may wrap are taken in unsigned arithmetic (wrap_add,
// wrap_mul) so that wrapping is defined and never signed overflow.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// ---- wrapping helpers ---------------------------------------------------------

constexpr int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t wrap_neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// ---- rule 1: magnitude ------------------------------------------------------------
// INT32_MIN gives 0x80000000; compare magnitudes unsigned.
constexpr uint32_t mag32(int32_t x) {
  return x >= 0 ? static_cast<uint32_t>(x) : 0u - static_cast<uint32_t>(x);
}

// ---- rule 2: 16-bit saturation ----------------------------------------------------
constexpr int16_t sat16(int32_t x) {
  return static_cast<int16_t>(x > 32767 ? 32767 : (x < -32768 ? -32768 : x));
}

// ---- rule 3: Q15 product rounded toward minus infinity -----------------------
// floor(x * g / 32768) from two 32-bit partial products: hi = x >> 16 keeps
// the sign, lo = the unsigned low half.  For g <= 32768 the result fits.
constexpr int32_t q15_mul_floor(int32_t x, uint16_t g) {
  const int32_t hi = x >> 16;
  const uint32_t lo = static_cast<uint32_t>(x) & 0xFFFFu;
  return static_cast<int32_t>(static_cast<uint32_t>(hi) * g * 2u + ((lo * g) >> 15));
}

// ---- rule 4: Q15 product truncated toward zero ----------------------------------
// Taken on the magnitude, so it is exact over all of int32, INT32_MIN included.
constexpr int32_t j6_filter_q15_exact(int32_t x, uint16_t g) {
  const uint32_t m = mag32(x);
  const uint32_t f = ((m >> 16) * g) * 2u + (((m & 0xFFFFu) * g) >> 15);
  return x >= 0 ? static_cast<int32_t>(f) : static_cast<int32_t>(0u - f);
}

// ---- rule 5: one-pole low-pass step ---------------------------------------------
constexpr void filter_step(int32_t& state, int32_t x, uint16_t g) {
  state = wrap_add(state, j6_filter_q15_exact(wrap_sub(x, state), g));
}

// ---- rule 6: master gain, pcm * gain / 32767 truncated, shifts only ------------
// e / 32767 = (e >> 15) + correction; for |pcm| <= 32768, gain <= 32767 the
// correction never exceeds 1.
constexpr int32_t j6_master_gain_exact(int16_t pcm, uint16_t gain) {
  const int32_t c = static_cast<int32_t>(pcm) * static_cast<int32_t>(gain);
  const uint32_t e = mag32(c);
  uint32_t f = e >> 15;
  if ((e & 0x7FFFu) + (e >> 15) > 32766u) f += 1;
  return c >= 0 ? static_cast<int32_t>(f) : -static_cast<int32_t>(f);
}

// ---- rule 7: division by a small divisor through its reciprocal ------------------
// r = 65536 / d once per block; one correction step makes it exact for
// magnitudes up to 65535, larger ones fall back to plain division.
constexpr int32_t div_by_reciprocal(int32_t x, int32_t d, uint32_t r) {
  const uint32_t m = mag32(x);
  if (m > 65535u) return x / d;
  uint32_t q = (r * m) >> 16;
  if (m >= static_cast<uint32_t>(d) * (q + 1u)) q += 1;
  return x >= 0 ? static_cast<int32_t>(q) : -static_cast<int32_t>(q);
}

// ---- rule 8: asymmetric sag step: d / 128 rising, d / 4096 falling ---------------
constexpr int32_t sag_step(int32_t d) { return d >= 0 ? d >> 7 : (d + 4095) >> 12; }

// ---- rule 9: integer ramp ----------------------------------------------------------
// One step of ceil(diff / divisor) toward target, never past it.  Callers
// keep diff + divisor below 2^32; divisor is at least 1.
constexpr uint32_t ramp(uint32_t current, uint32_t target, uint32_t divisor) {
  if (current == target) return current;
  if (current < target) {
    const uint32_t diff = target - current;
    if (divisor >= diff) return current + 1;
    const uint32_t step = (diff + divisor - 1) / divisor;
    return diff < step ? target : current + step;
  }
  const uint32_t diff = current - target;
  if (divisor >= diff) return current - 1;
  const uint32_t step = (diff + divisor - 1) / divisor;
  return diff < step ? target : current - step;
}

// ---- rule 10: fractional delay-line read -------------------------------------------
// Reads `base` + sin(phase) * depth / 32768 / 256 samples behind `pos`, with
// 8 fractional bits; line[i - 1] is the older neighbour.  Line length is a
// power of two (1024 for the rotor, 512 for the scanner).
//
// Scaling: s * depth stays below 2^31 for the engine's depths (<= 13568 for
// the rotor, <= 16972 for the scanner even with a depth byte of 255); the
// blend is at most 32768 * 256.
template <uint32_t N>
inline int32_t fractional_read(const int16_t (&line)[N], uint32_t pos, uint32_t phase, int32_t base,
                                  int32_t depth) {
  static_assert((N & (N - 1)) == 0, "delay lines are powers of two");
  const int32_t s = j6_sine[phase >> 21];
  const int32_t m = wrap_mul(s, depth) / 32768;
  const int32_t v = wrap_add(m, wrap_mul(base, 256));
  const uint32_t delay = static_cast<uint32_t>(v) >> 8;
  const int32_t frac = m & 0xFF;
  const uint32_t i = (pos - delay) & (N - 1);
  return (line[i] * (256 - frac) + line[(i - 1) & (N - 1)] * frac) >> 8;
}
