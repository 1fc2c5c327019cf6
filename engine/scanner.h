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

inline int32_t scanner_wet(j6_engine* e, int32_t x, int32_t depth, uint16_t mix) {
  e->vibrato_phase += kScannerLfoStep;
  // The read sees the line before this sample is written.
  const int32_t wet =
      fractional_read(e->vibrato_line, e->vibrato_pos, e->vibrato_phase, kScannerCentreDelay, depth);
  scanner_write(e, x);
  return wrap_add(x, wrap_mul(wrap_sub(wet, x), mix) >> 15);
}

// scanner_process, inline for the render loops.
inline int32_t scanner_step(j6_engine* e, int32_t x, int32_t depth) {
  uint16_t mix = e->vibrato_mix;
  if (!scanner_active(e)) {
    // Fade the wet share out while the wet path keeps running.
    if (mix > kScannerMixStep) {
      mix = static_cast<uint16_t>(mix - kScannerMixStep);
      e->vibrato_mix = mix;
      return scanner_wet(e, x, depth, mix);
    }
    e->vibrato_mix = 0;
    scanner_write(e, x);
    return x;
  }
  const uint16_t target = e->vibrato_mode <= 3 ? 32767 : 16384;
  if (mix < target)
    mix = static_cast<uint16_t>(mix + kScannerMixStep < target ? mix + kScannerMixStep : target);
  else if (mix > target)
    mix = static_cast<uint16_t>(mix - target <= kScannerMixStep ? target : mix - kScannerMixStep);
  e->vibrato_mix = mix;
  return scanner_wet(e, x, depth, mix);
}
