/*
 * Turns the drawbars of the sounding voices into a headroom gain target and forwards single frames
 * to the inline conditioning step.
 */
#include "conditioning.h"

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
  // 100660224 is 3072 * 32767, so the gain leaves full scale without a jump: a sum of 6144 gives
  // 16383. The first branch also keeps a zero sum out of the division.
  const uint16_t target = static_cast<uint16_t>(sum <= 3072 ? 0x7FFFu : 100660224u / sum);
  if (target < e->headroom_gain) e->headroom_gain = target;
  return target;
}

int32_t condition_frame(j6_engine* e, uint16_t headroom_target, int32_t t, int32_t u) {
  return condition_step(e, headroom_target, t, u);
}
