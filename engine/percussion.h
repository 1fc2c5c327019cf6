// Percussion: one decaying envelope for the whole upper manual, sounding the
// 4' (second harmonic) or 2 2/3' (third) wheel of every held upper voice.
//
// Scaling: the wheel sum P is at most 12 * 35798 in magnitude; P * env is
// taken in 64 bits and divided by 260000 with truncation toward zero.
#pragma once

#include <cstdint>

#include "j6_engine.h"

struct percussion_block {
  uint8_t wheel[J6_VOICES];  // one entry per held upper voice, repeats allowed
  uint8_t count;
};

// The block's wheel list; empty unless the percussion is on and sounding.
void percussion_setup(const j6_engine* e, percussion_block* p);

// Straightforward decay step: env - ceil(env / 10000), at least 0.
constexpr uint32_t percussion_decay_plain(uint32_t v) {
  const uint32_t step = (v + 9999u) / 10000u;
  return v > step ? v - step : 0;
}

// Adds the percussion to *total and steps its envelope; returns whether the
// frame counts as sounding on the percussion's account.
bool percussion_frame_plain(j6_engine* e, const percussion_block* p, int32_t* total);
