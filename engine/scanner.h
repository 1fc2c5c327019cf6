// Vibrato and chorus scanner: a 512-sample line read at a swept position.
#pragma once

#include <cstdint>

#include "fixed_point.h"
#include "j6_engine.h"

inline constexpr uint32_t kScannerLfoStep = 505000;
inline constexpr int32_t kScannerCentreDelay = 155;  // samples
inline constexpr uint16_t kScannerMixStep = 96;
inline constexpr uint32_t kScannerLineMask = 511;

// Sweep depth for the block, in 1/256 sample.
int32_t scanner_depth(const j6_engine* e);

int32_t scanner_process(j6_engine* e, int32_t x, int32_t depth);

// Active when the mode is 1..6 and the depth is not 0.
inline bool scanner_active(const j6_engine* e) {
  return e->vibrato_mode >= 1 && e->vibrato_mode <= 6 && e->vibrato_depth != 0;
}

// The dry path: writes the current input and advances the write position.
inline void scanner_write(j6_engine* e, int32_t x) {
  e->vibrato_line[e->vibrato_pos & kScannerLineMask] = sat16(x);
  e->vibrato_pos = (e->vibrato_pos + 1) & kScannerLineMask;
}

// The frame's mix, moved one step toward its target, or out while the
// scanner is inactive; 0 when the frame takes the dry path alone (an
// active scanner's mix is never 0 after its step).
inline uint16_t scanner_mix_step(j6_engine* e) {
  uint16_t mix = e->vibrato_mix;
  if (!scanner_active(e)) {
    // Fade the wet share out while the wet path keeps running.
    if (mix > kScannerMixStep) {
      mix = static_cast<uint16_t>(mix - kScannerMixStep);
      e->vibrato_mix = mix;
      return mix;
    }
    e->vibrato_mix = 0;
    return 0;
  }
  const uint16_t target = e->vibrato_mode <= 3 ? 32767 : 16384;
  if (mix < target)
    mix = static_cast<uint16_t>(mix + kScannerMixStep < target ? mix + kScannerMixStep : target);
  else if (mix > target)
    mix = static_cast<uint16_t>(mix - target <= kScannerMixStep ? target : mix - kScannerMixStep);
  e->vibrato_mix = mix;
  return mix;
}

// The wet read at angle `phase` of the line before this frame's write at
// pos, blended into x by mix.
inline int32_t scanner_blend(const j6_engine* e, int32_t x, int32_t depth, uint32_t phase, uint32_t pos,
                             uint16_t mix) {
  const int32_t wet = fractional_read(e->vibrato_line, pos, phase, kScannerCentreDelay, depth);
  return wrap_add(x, wrap_mul(wrap_sub(wet, x), mix) >> 15);
}

// scanner_process, inline for the render loops.
inline int32_t scanner_step(j6_engine* e, int32_t x, int32_t depth) {
  const uint16_t mix = scanner_mix_step(e);
  if (mix == 0) {
    scanner_write(e, x);
    return x;
  }
  e->vibrato_phase += kScannerLfoStep;
  // The read sees the line before this sample is written.
  const int32_t y = scanner_blend(e, x, depth, e->vibrato_phase, e->vibrato_pos, mix);
  scanner_write(e, x);
  return y;
}

// scanner_step's state alone: the mix (returned, 0 for a dry frame), the
// angle on a wet frame, and the line written.  The read may follow the
// write only where it lies far enough behind (scanner_vector.h).
inline uint16_t scanner_advance(j6_engine* e, int32_t x) {
  const uint16_t mix = scanner_mix_step(e);
  if (mix != 0) e->vibrato_phase += kScannerLfoStep;
  scanner_write(e, x);
  return mix;
}
