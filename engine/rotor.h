// Rotary speaker: crossover into horn and drum, speed glides, and either the
// light rotor (SAFE, amplitude modulation only) or the full rotor with its
// Doppler delay lines.
#pragma once

#include <cstdint>

#include "j6_engine.h"

struct rotor_params {
  uint32_t horn_target;  // Th, angle increment per sample
  uint32_t drum_target;  // Td
  int32_t light_depth;   // k = rotor_depth * 70 / 100 + 20
  int32_t light_amount;  // m = rotor_mix, or rotor_mix / 3 in ROCK
  int32_t horn_depth;    // D, in 1/256 sample; the drum taps use D / 3
};

void rotor_setup(const j6_engine* e, rotor_params* p);

// `frame` is the frame index within the current render call: the light
// rotor's speeds step on frames 0, 16, 32, ...
void rotor_light(j6_engine* e, const rotor_params* p, uint32_t frame, int32_t y, int32_t* left, int32_t* right);

// `w` is this frame's ROCK crossfade weight (rock_mix after the voicing step).
void rotor_full(j6_engine* e, const rotor_params* p, int32_t y, uint16_t w, int32_t* left, int32_t* right);
