// The full rotor's taps and mixes over a chunk in AVX2 for the fast core's
// chain, where wheel_vector_has_avx2() says the processor runs it.
//
// Frame by frame the full rotor (rotor_full_step in rotor.h) splits its
// input, glides its speeds, writes both lines and then reads them; only the
// first three carry state from frame to frame.  Its taps lie at least 115
// samples behind the write position (the horn's 168 less the deepest sweep
// of 53, the fixed taps at 223 and 257, the drum's deeper still), so while
// a chunk is shorter than that no tap reads what the same chunk wrote: the
// caller runs rotor_full_advance for every frame first, keeping each
// frame's angles, and the taps and mixes follow here eight frames at a time.
//
// Without gathers and 32-bit signed multiplies (SSE2) the lanes would cost
// more instructions than the scalar taps, so only AVX2 has this form.
#pragma once

#include <cstdint>

#include "j6_engine.h"
#include "rotor.h"

// The longest chunk whose taps read nothing the chunk wrote.
inline constexpr uint32_t kRotorTapsChunk = 115;

// Frames [0, n), n <= kRotorTapsChunk, after rotor_full_advance ran for
// each: y[i] the frame's input, g[i] its amount, hp[i] and dp[i] the horn
// and drum angles after its step, its lines written at (pos0 + i) & 1023.
// left[i] and right[i] as rotor_taps gives them.
void rotor_taps_avx2(const j6_engine* e, const rotor_params* p, const int32_t* y, const int32_t* g,
                     const uint32_t* hp, const uint32_t* dp, uint32_t pos0, int32_t* left, int32_t* right,
                     uint32_t n);
