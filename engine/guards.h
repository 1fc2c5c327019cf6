// Level guards: a Q15 gain that drops at once to whatever keeps the level
// under a threshold and recovers by a fixed step per sample.
#pragma once

#include <cstdint>

#include "fixed_point.h"
#include "j6_engine.h"

// Target gain for level `level` under threshold k (table index ceil(level / 256)).
inline uint16_t guard_target(uint32_t level, uint32_t k, const uint16_t* table) {
  if (level <= k) return 0x7FFF;
  if (level + 255u > 262143u) return static_cast<uint16_t>(k * 32767u / level);
  return table[(level + 255u) >> 8];
}

// Instant attack, recovery by `step` per sample.
inline uint16_t guard_follow(uint16_t gain, uint16_t target, uint16_t step) {
  if (target < gain) return target;
  if (target > gain) {
    const uint32_t up = static_cast<uint32_t>(gain) + step;
    return static_cast<uint16_t>(up < target ? up : target);
  }
  return gain;
}

// j6_output_guard, inline for the render loops.
inline void output_guard_step(j6_engine* e, int32_t* left, int32_t* right) {
  const uint32_t l = mag32(*left);
  const uint32_t r = mag32(*right);
  const uint16_t target = guard_target(l > r ? l : r, 27000, j6_guard_output_q15);
  e->output_guard_gain = guard_follow(e->output_guard_gain, target, 12);
  // at most 24575: the output guard always leaves a quarter of headroom
  const uint16_t k = static_cast<uint16_t>((e->output_guard_gain * 3u) >> 2);
  *left = q15_mul_floor(*left, k);
  *right = q15_mul_floor(*right, k);
}
