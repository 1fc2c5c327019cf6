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

int32_t scanner_depth(const j6_engine* e) {
  const uint32_t mode = e->vibrato_mode;
  const uint32_t base = mode != 0 ? ((mode - 1) % 3) * 7 + 12 : 12;
  return static_cast<int32_t>((e->vibrato_depth * base * 256u) / 100u);
}

int32_t scanner_process(j6_engine* e, int32_t x, int32_t depth) { return scanner_step(e, x, depth); }
