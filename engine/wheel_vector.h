// The wheel loops of the fast core over a whole-wheel table
// (shaped_wheels.h) in AVX2, which the caller uses only where
// wheel_vector_has_avx2() says the processor runs it, and the per-voice bar
// sums in AVX2 and in SSE2, which every x86-64 processor runs (SSE2 wheel
// loops, without a gather, cost more than the scalar loop and are not
// here).  Each gives exactly the scalar loop's values: lanes are 32-bit integers, products take their
// low 32 bits as the scalar int32 products do (none overflows: wheel
// samples are within +-35798 and the weights below 2^15, see
// render_fast.cpp), and the phase steps wrap modulo 2^32 as uint32_t does.
#pragma once

#include <cstdint>

// Frame i of n (from 0): p_i = p + (i + 1) x inc, r_i = table[p_i >> 20].
// Each returns p_{n-1}, the phase after the last frame.

// out[i] = r_i.
uint32_t wheel_fill_avx2(const int32_t* table, uint32_t p, uint32_t inc, int32_t* out, uint32_t n);

// t[i] += r_i x drive and, when s is not null, s[i] += r_i x leak.
uint32_t wheel_weigh_avx2(const int32_t* table, uint32_t p, uint32_t inc, int32_t drive, int32_t leak,
                          int32_t* t, int32_t* s, uint32_t n);

// A voice's bar sum over a whole per-voice chunk of 16 frames:
// u[i] = sum over its `count` bars j of buf[slot[j] x 16 + i] x
// gain[gain_index[j]], i < 16 (the per-voice sum of render_fast.cpp once
// the contact scaling is over).
inline constexpr uint32_t kVoiceBarFrames = 16;
void voice_bars_sse2(const int32_t* buf, const uint8_t* slot, const uint8_t* gain_index, const uint16_t* gain,
                     uint8_t count, int32_t* u);
void voice_bars_avx2(const int32_t* buf, const uint8_t* slot, const uint8_t* gain_index, const uint16_t* gain,
                     uint8_t count, int32_t* u);

bool wheel_vector_has_avx2();
