// The organ-to-saw crossfade: saw_blend, Q15, the first step of every frame
// (render_chain.h) and of the silent shortcut's whole block (tails.h).
#pragma once

#include <cstdint>

#include "j6_engine.h"

// saw_blend moves by `step` toward 0x7FFF when osc_mode is 1 and toward 0
// for any other osc_mode, stopping at the end point.  A frame moves it by
// 128, so n frames move it as one step of 128 n, also from a value above
// 0x7FFF that a host wrote (every frame toward 0x7FFF lands on it at once).
//
// Scaling: saw_blend + step stays below 2^17 + 2^19 for the longest
// shortcut block (4096 frames), far inside 32 bits.
inline void saw_blend_move(j6_engine* e, uint32_t step) {
  const uint32_t b = e->saw_blend;
  if (e->osc_mode == 1)
    e->saw_blend = static_cast<uint16_t>(b + step < 0x7FFFu ? b + step : 0x7FFFu);
  else
    e->saw_blend = static_cast<uint16_t>(b > step ? b - step : 0u);
}
