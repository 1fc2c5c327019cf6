// The echo of a whole chunk of frames in x86-64 vector code for the fast
// core's chain: SSE2, and AVX2 where wheel_vector_has_avx2() says the
// processor runs it.  Frame by frame the echo (echo_step in space.h) reads its
// tap, writes the line and adds its two mixes; over a chunk the taps can be
// read first whenever no frame reads what an earlier frame of the chunk
// wrote, that is when the effective delay (echo_delay & kEchoMask) is 0 or
// at least the chunk's length: echo_chunk_fits says so.
//
// Lanes do the scalar arithmetic exactly: products take their low 32 bits
// (none overflows), sat16 is the saturating pack, and each division by a
// constant truncates toward zero through the magnitude (div_small below).
#pragma once

#include <cstdint>

#include "j6_engine.h"
#include "space.h"

inline bool echo_chunk_fits(const space_params* p, uint32_t n) {
  const uint32_t eff = static_cast<uint32_t>(p->echo_delay) & kEchoMask;
  return eff == 0 || eff >= n;
}

// Frames [0, n) of a chunk: sum[i] = left[i] + right[i] (the space stage's
// input, which the reverb then takes), then the echo on left and right as n
// calls of echo_step give it, delay_line and delay_pos included.
// Requires echo_chunk_fits(p, n).
void echo_chunk_sse2(j6_engine* e, const space_params* p, int32_t* left, int32_t* right, int32_t* sum, uint32_t n);
void echo_chunk_avx2(j6_engine* e, const space_params* p, int32_t* left, int32_t* right, int32_t* sum, uint32_t n);

// trunc(x / d) for |x| < 2^24 and 2 <= d <= 256 as the lanes compute it:
// floor(|x| x ceil(2^32 / d) / 2^32) with the sign of x.  The error term
// |x| x (ceil(2^32 / d) - 2^32 / d) / 2^32 stays below 2^-8 <= 1/d, so the
// floor never reaches the next multiple; tests/engine_shaped_wheels_test.cpp
// checks every |x| for the divisors used.
inline constexpr uint32_t div_small_magic(uint32_t d) { return static_cast<uint32_t>((0x100000000ull + d - 1) / d); }
inline int32_t div_small(int32_t x, uint32_t d) {
  const uint32_t a = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  const uint32_t q = static_cast<uint32_t>((uint64_t{a} * div_small_magic(d)) >> 32);
  return x < 0 ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}
