// Bus conditioning between the organ sum and the voicing: polyphony
// headroom, DC removal and the input guard, which keeps the voicing input
// near 15000.
//
// Scaling: T * headroom_gain is an exact 64-bit product floored by 2^15; the
// guard gain is Q15 applied with q15_mul_floor.  The guard level is the
// unsigned magnitude, so INT32_MIN is 2^31 and gives a gain of 0.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// Block setup: the headroom target from the drawbars of the active voices;
// a target below headroom_gain lowers it at once.
uint16_t headroom_setup(j6_engine* e);

// One frame: T the organ sum, u the new DC tracker value (stored here).
// Returns the voicing input x.
int32_t condition_frame(j6_engine* e, uint16_t headroom_target, int32_t t, int32_t u);
