// Level guards: a Q15 gain that drops at once to whatever keeps the level
// under a threshold and recovers by a fixed step per sample.
#pragma once

#include <cstdint>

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
