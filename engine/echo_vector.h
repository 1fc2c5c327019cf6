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
// constant truncates toward zero through the magnitude (div_small.h).
#pragma once

#include <cstdint>

#include "div_small.h"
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
