/*
 * Gives the inline output guard step a callable entry, and silences the effects' filter states and
 * modulation lines in one call.
 */
#include "guards.h"

#include <cstring>


void j6_output_guard(j6_engine* e, int32_t* left, int32_t* right) { output_guard_step(e, left, right); }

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
  // Only the reverb's filter states are zeroed; its lines and delay_line keep their samples here.
  e->reverb_lp_a = 0;
  e->reverb_lp_b = 0;
  e->reverb_lp_c = 0;
  e->vibrato_mix = 0;
  e->tail_hold = 0;
  e->sounding = 0;
  e->tail_clean = 1;
}
