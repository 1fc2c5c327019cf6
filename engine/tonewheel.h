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
