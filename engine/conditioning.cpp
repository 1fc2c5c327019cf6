#include "conditioning.h"

#include "fixed_point.h"
#include "guards.h"
#include "summing.h"

uint16_t headroom_setup(j6_engine* e) {
  uint32_t sum = 0;
  for (const j6_voice& v : e->voice) {
    if (!v.active) continue;
    for (int b = 0; b < J6_BARS; ++b) {
      if (bar_muted(e, v.manual, b)) continue;
      sum += pull_q8[e->drawbar[v.manual][b]];
    }
  }
  const uint16_t target = static_cast<uint16_t>(sum <= 3072 ? 0x7FFFu : 100660224u / sum);
  if (target < e->headroom_gain) e->headroom_gain = target;
  return target;
}

int32_t condition_frame(j6_engine* e, uint16_t headroom_target, int32_t t, int32_t u) {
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
