#include "guards.h"

#include <cstring>

#include "fixed_point.h"

void j6_output_guard(j6_engine* e, int32_t* left, int32_t* right) {
  const uint32_t l = mag32(*left);
  const uint32_t r = mag32(*right);
  const uint16_t target = guard_target(l > r ? l : r, 27000, j6_guard_output_q15);
  e->output_guard_gain = guard_follow(e->output_guard_gain, target, 12);
  // at most 24575: the output guard always leaves a quarter of headroom
  const uint16_t k = static_cast<uint16_t>((e->output_guard_gain * 3u) >> 2);
  *left = q15_mul_floor(*left, k);
  *right = q15_mul_floor(*right, k);
}

void j6_clear_fx_tail(j6_engine* e) {
  e->sag = 0;
  e->dc_track = 0;
  e->split_lp[0] = 0;
  e->split_lp[1] = 0;
  e->drive_hp = 0;
  e->slew = 0;
  e->cab_lp_slow = 0;
  e->cab_lp_fast = 0;
  e->cab_lp_mid = 0;
  std::memset(e->vibrato_line, 0, sizeof e->vibrato_line);
  std::memset(e->horn_line, 0, sizeof e->horn_line);
  std::memset(e->drum_line, 0, sizeof e->drum_line);
  e->reverb_lp_a = 0;
  e->reverb_lp_b = 0;
  e->reverb_lp_c = 0;
  e->vibrato_mix = 0;
  e->tail_hold = 0;
  e->sounding = 0;
  e->tail_clean = 1;
}
