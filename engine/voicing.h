// Drive and voicings: the asymmetric soft clip amp_saturate, the B3 and ROCK
// chains with their crossfade, and the SAFE voicing.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// Per-block coefficients, all from the parameter bytes.
struct voicing_params {
  int32_t pre_a;      // tone / 20 + 5: weight of the unfiltered signal in the ROCK pre-mix (of 12)
  uint16_t g_slew;    // tone * 72 + 1250, Q15
  uint16_t g_fast;    // tone * 45 + 12500, Q15
  int32_t presence;   // tone / 20
  int32_t safe_pre;   // drive + 256 (ROCK) or drive / 6 + 256, in 1/256
  int32_t safe_gain;  // 3 * gain + 256, in 1/256
  int32_t safe_tone;  // tone + 30
};

void voicing_setup(const j6_engine* e, voicing_params* p);

// clip_K(m): interpolated soft-clip curve m K / (m + K) for a magnitude m.
uint32_t soft_clip(const uint16_t* table, uint32_t k, uint32_t m);

// Soft clip with dry/wet by `amount` percent; the scaling product is 64-bit.
int32_t amp_saturate(int32_t x, uint8_t amount);

// Normal voicing (safe == 0): steps rock_mix first, then B3, ROCK and their
// crossfade.  The updated rock_mix is this frame's ROCK weight for rotor_full.
int32_t voicing_normal(j6_engine* e, const voicing_params* p, int32_t m);
// SAFE voicing (safe != 0); never reads or changes rock_mix.
int32_t voicing_safe(j6_engine* e, const voicing_params* p, int32_t m);
