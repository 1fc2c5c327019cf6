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

#include "fixed_point.h"

namespace {

constexpr uint32_t kEchoMask = 16383;

void echo(j6_engine* e, int32_t sum, int32_t* left, int32_t* right, const space_params* p) {
  const uint32_t i = e->delay_pos & kEchoMask;
  e->delay_pos += 1;
  const int32_t tap = e->delay_line[(i - static_cast<uint32_t>(p->echo_delay)) & kEchoMask];
  e->delay_line[i] = sat16((e->delay_feedback * tap) / 130 + sum / 4);
  const int32_t level = e->delay_mix;
  *left = wrap_add(*left, level * (((100 - p->delay_tone / 3) * tap) / 100) / 100);
  *right = wrap_add(*right, level * (((p->delay_tone / 5 + 80) * tap) / 100) / 100);
}

// One damped feedback line: read, low-pass, write back with the input.
int32_t reverb_line(int16_t* line, uint32_t index, int32_t* lp, int32_t x, const space_params* p) {
  const int32_t v = line[index];
  *lp += div_by_reciprocal(v - *lp, p->damp_div, p->damp_recip);
  line[index] = sat16((*lp * p->feedback) / 256 + x);
  return v;
}

void reverb(j6_engine* e, int32_t sum, int32_t* left, int32_t* right, const space_params* p) {
  const uint32_t m = e->reverb_pos;  // one counter for all three lines and the diffuser
  e->reverb_pos = m + 1;
  const int32_t x = sum / 8;
  const int32_t a = reverb_line(e->reverb_line_a, m & 1023, &e->reverb_lp_a, x, p);
  const int32_t b = reverb_line(e->reverb_line_b, m & 2047, &e->reverb_lp_b, x, p);
  const int32_t c = reverb_line(e->reverb_line_c, m & 4095, &e->reverb_lp_c, x, p);
  const int32_t avg = (a + b + c) / 3;

  const uint32_t id = m & 511;
  const int32_t dd = e->reverb_diffuse[id];
  const int32_t d3 = dd / 3;
  e->reverb_diffuse[id] = sat16(avg + d3);
  const int32_t out = avg - d3;

  const int32_t level = e->reverb_mix;
  *left = wrap_add(*left, (out * level) / 100);
  // Room 1 sends the diffuser's delayed sample itself to the right.
  *right = wrap_add(*right, (p->reverb_type == 1 ? level * dd : out * level) / 110);
}

}  // namespace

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
  const int32_t sum = wrap_add(*left, *right);
  const bool reverb_on = p->reverb_type != 0 && e->reverb_mix != 0;
  if (e->delay_mix != 0) {
    echo(e, sum, left, right, p);
  } else if (reverb_on) {
    // Only the reverb runs: wipe the echo line one entry per sample.
    e->delay_line[e->delay_pos & kEchoMask] = 0;
    e->delay_pos += 1;
  }
  if (reverb_on) reverb(e, sum, left, right, p);
}
