/*
 * Puts an engine record into its starting state: the whole record is zeroed, then the drawbars,
 * the per-wheel values and the non-zero controls are written over it.
 */
#include <cstring>

#include "j6_engine.h"

namespace {

constexpr uint8_t kResetDrawbars[J6_BANKS][J6_BARS] = {
    {8, 8, 8, 8, 0, 0, 0, 0, 0},  // upper
    {0, 0, 8, 8, 0, 0, 0, 0, 0},  // lower
    {8, 8, 8, 8, 8, 8, 0, 0, 0},  // pedal
};

// Largest saw row whose top harmonic stays below 0.45 of the sample rate.
uint8_t saw_band_for(uint32_t inc) {
  for (uint8_t j = 7; j >= 1; --j)
    if (static_cast<uint64_t>(inc) * j6_saw_harmonics[j] <= 0x73333332u) return j;
  // Row 0 is the fallback and is not tested against the limit.
  return 0;
}

}  // namespace

void j6_reset(j6_engine* e) {
  // Must come first: it wipes delay lines, positions and ramps, and any field not set below stays
  // 0.
  std::memset(e, 0, sizeof *e);
  for (int b = 0; b < J6_BANKS; ++b)
    for (int k = 0; k < J6_BARS; ++k) {
      e->drawbar[b][k] = kResetDrawbars[b][k];
      e->drawbar_gain[b * J6_BARS + k] = pull_q8[kResetDrawbars[b][k]] * 256u;
    }
  for (uint32_t w = 0; w < J6_WHEELS; ++w) {
    e->wheel_inc[w] = j6_note_inc[24 + w];
    // each wheel starts about 0.618 of a turn on from the one before
    e->wheel_phase[w] = 0x2A8F7C63u - w * 0x61C88647u;
    // Reads the increment stored just above.
    e->saw_band[w] = saw_band_for(e->wheel_inc[w]);
  }
  e->headroom_gain = 0x7FFF;
  e->input_guard_gain = 0x7FFF;
  e->output_guard_gain = 0x7FFF;
  e->horn_speed = 612000;
  // The horn starts on its fast target (100 * 6120), but rotor_setup's drum target here is 143503,
  // so the drum glides down from 573000.
  e->drum_speed = 573000;
  e->rotor_fast = 1;
  e->rotor_on = 1;
  e->rotor_slow_pct = 100;
  e->rotor_fast_pct = 100;
  e->drum_speed_pct = 100;
  e->percussion_on = 1;
  e->percussion_harmonic = 3;
  e->drive = 22;
  e->click = 0;
  e->leakage = 5;
  e->vibrato_mode = 0;
  e->vibrato_depth = 58;
  e->rotor_depth = 75;
  e->rotor_mix = 60;
  e->rock = 0;
  e->gain = 45;
  e->tone = 62;
  e->cabinet = 65;
  // With both mixes 0, space_process does nothing.
  e->delay_mix = 0;
  e->delay_time = 45;
  e->delay_feedback = 30;
  e->delay_tone = 40;
  e->reverb_type = 0;
  e->reverb_mix = 0;
  e->reverb_decay = 50;
  e->reverb_damp = 60;
  e->tail_clean = 1;
}
