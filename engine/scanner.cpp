// Vibrato and chorus scanner.
//
// Scaling and overflow
// - depth is in 1/256 sample, at most 255 * 26 * 256 / 100 = 16972; the LFO
//   sweep sine * depth is a 32-bit product (< 2^30), divided by 32768
//   truncating toward zero, added to the 155-sample centre (39680 / 256).
// - The read interpolates two int16 neighbours with 8 fractional bits
//   (at most 32768 * 256, inside 32 bits) and shifts arithmetically.
// - The line stores sat16(x) but the blend uses the unsaturated x:
//   x + ((wet - x) * mix >> 15), a 32-bit product (mix <= 32767) that wraps
//   only for inputs tens of thousands of times beyond int16, with an
//   arithmetic shift.
#include "scanner.h"

#include "fixed_point.h"

namespace {

constexpr uint32_t kLfoStep = 505000;
constexpr int32_t kCentreDelay = 155;  // samples
constexpr uint16_t kMixStep = 96;
constexpr uint32_t kLineMask = 511;

// Writes the current input and advances the write position.
void scanner_write(j6_engine* e, int32_t x) {
  e->vibrato_line[e->vibrato_pos & kLineMask] = sat16(x);
  e->vibrato_pos = (e->vibrato_pos + 1) & kLineMask;
}

int32_t scanner_wet(j6_engine* e, int32_t x, int32_t depth, uint16_t mix) {
  e->vibrato_phase += kLfoStep;
  // The read sees the line before this sample is written.
  const int32_t wet = fractional_read(e->vibrato_line, e->vibrato_pos, e->vibrato_phase, kCentreDelay, depth);
  scanner_write(e, x);
  return wrap_add(x, wrap_mul(wrap_sub(wet, x), mix) >> 15);
}

}  // namespace

int32_t scanner_depth(const j6_engine* e) {
  const uint32_t mode = e->vibrato_mode;
  const uint32_t base = mode != 0 ? ((mode - 1) % 3) * 7 + 12 : 12;
  return static_cast<int32_t>((e->vibrato_depth * base * 256u) / 100u);
}

int32_t scanner_process(j6_engine* e, int32_t x, int32_t depth) {
  const bool active = e->vibrato_mode >= 1 && e->vibrato_mode <= 6 && e->vibrato_depth != 0;
  uint16_t mix = e->vibrato_mix;
  if (!active) {
    // Fade the wet share out while the wet path keeps running.
    if (mix > kMixStep) {
      mix = static_cast<uint16_t>(mix - kMixStep);
      e->vibrato_mix = mix;
      return scanner_wet(e, x, depth, mix);
    }
    e->vibrato_mix = 0;
    scanner_write(e, x);
    return x;
  }
  const uint16_t target = e->vibrato_mode <= 3 ? 32767 : 16384;
  if (mix < target)
    mix = static_cast<uint16_t>(mix + kMixStep < target ? mix + kMixStep : target);
  else if (mix > target)
    mix = static_cast<uint16_t>(mix - target <= kMixStep ? target : mix - kMixStep);
  e->vibrato_mix = mix;
  return scanner_wet(e, x, depth, mix);
}
