// Bus conditioning between the organ sum and the voicing: polyphony
// headroom, DC removal and the input guard, which keeps the voicing input
// near 15000.
//
// Scaling: T * headroom_gain is an exact 64-bit product floored by 2^15; the
// guard gain is Q15 applied with q15_mul_floor.  The guard level is the
// unsigned magnitude, so INT32_MIN is 2^31 and gives a gain of 0.
#pragma once

#include <cstdint>

#include "fixed_point.h"
#include "guards.h"
#include "j6_engine.h"

// Block setup: the headroom target from the drawbars of the active voices;
// a target below headroom_gain lowers it at once.
uint16_t headroom_setup(j6_engine* e);

// One frame: T the organ sum, u the new DC tracker value (stored here).
// Returns the voicing input x.
int32_t condition_frame(j6_engine* e, uint16_t headroom_target, int32_t t, int32_t u);

// condition_frame, inline for the render loops.
inline int32_t condition_step(j6_engine* e, uint16_t headroom_target, int32_t t, int32_t u) {
  e->dc_track = u;
  if (e->headroom_gain < headroom_target) {
    const uint32_t up = e->headroom_gain + 256u;
    e->headroom_gain = static_cast<uint16_t>(up < headroom_target ? up : headroom_target);
  }
  const int32_t scaled = static_cast<int32_t>((static_cast<int64_t>(t) * e->headroom_gain) >> 15);
  const int32_t y = wrap_sub(scaled, u);

  // Peak follower: instant rise, fall by about 1/1024 per frame down to 0
  // (whose guard target is 0x7FFF).
  uint32_t m = mag32(y);
  const uint32_t peak = e->input_guard_peak;
  if (m < peak) {
    const uint32_t d = peak / 1024 + 1;
    m = d >= peak ? 0 : peak - d;
  }
  e->input_guard_peak = m;
  e->input_guard_gain = guard_follow(e->input_guard_gain, guard_target(m, 15000, j6_guard_input_q15), 8);
  return q15_mul_floor(y, e->input_guard_gain);
}
