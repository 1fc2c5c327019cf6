// Space stage: echo and reverb.
//
// Scaling and overflow
// - Lines hold int16; every write is sat16.  Taps, feedback products
//   (delay_feedback <= 255, feedback <= 232) and the mixes (levels <= 255,
//   colour weights <= 131) multiply an int16 by a byte-sized factor, so all
//   products fit in 32 bits; the reverb states are low-passes of int16
//   values and stay in the int16 range.
// - sum = left + right is 32-bit (wrap_add); the inputs come from the
//   rotor stage and stay within a few times the int16 range.
// - Every "/" truncates toward zero: sum / 4 and sum / 8 included (-7 / 8
//   is 0), and the damping division goes through div_by_reciprocal with
//   the block's reciprocal of the divisor 2..20.
// - Indexes are free-running unsigned counters masked to each power-of-two
//   line length; the echo and the three reverb lines read and write at the
//   same index, so each delays by its own length (the echo by echo_delay
//   modulo 16384).
#include "space.h"

void space_setup(const j6_engine* e, space_params* p) {
  static constexpr int32_t kBaseFeedback[3] = {76, 115, 152};
  p->echo_delay = e->delay_time * 140 + 1400;
  p->damp_div = e->reverb_damp / 14 + 2;
  const int32_t base = e->reverb_type >= 1 && e->reverb_type <= 3 ? kBaseFeedback[e->reverb_type - 1] : 187;
  const int32_t feedback = base + e->reverb_decay / 2;
  p->feedback = feedback < 232 ? feedback : 232;
  p->damp_recip = 65536u / static_cast<uint32_t>(p->damp_div);
  p->delay_tone = e->delay_tone;
  p->reverb_type = e->reverb_type;
}

void space_process(j6_engine* e, int32_t* left, int32_t* right, const space_params* p) {
  const bool reverb_on = p->reverb_type != 0 && e->reverb_mix != 0;
  if (e->delay_mix != 0) {
    if (reverb_on)
      space_step<true, true>(e, left, right, p);
    else
      space_step<true, false>(e, left, right, p);
  } else if (reverb_on) {
    space_step<false, true>(e, left, right, p);
  }
}
