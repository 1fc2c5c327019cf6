// Rotary speaker.
//
// Scaling and overflow
// - Speeds and angles are unsigned 32-bit; angles wrap modulo one turn.
//   The drum target's base times its percentage is deliberately an
//   unsigned 32-bit product that wraps (the fast reset target is 143503).
// - Crossover: the light form divides the difference by 8, the full form
//   multiplies it by 3500 (32-bit, wrap_mul: exact for differences below
//   613566) and divides by 32768; both truncate toward zero.
// - Light rotor: depth k <= 198, so the modulation factors stay within
//   -98..298 and every product with an audio band fits in 32 bits; each
//   "/" truncates toward zero.
// - Full rotor: the delay lines store sat16 of each band; the taps are
//   fractional_read (8 fractional bits, arithmetic shift).  The amount G is
//   formed unsigned; a tap sum times G and y times (100 - G) are 32-bit
//   products of at most about 2^25, divided by 100 truncating.
#include "rotor.h"

#include "fixed_point.h"

namespace {

constexpr uint32_t kLineMask = 1023;
constexpr uint32_t kSidePhase = 0x60000000u;  // tap angle offset between the sides

}  // namespace

void rotor_setup(const j6_engine* e, rotor_params* p) {
  uint32_t drum_base;
  if (e->rotor_fast != 0) {
    p->horn_target = e->rotor_fast_pct != 0 ? e->rotor_fast_pct * 6120u : 612000u;
    drum_base = e->rotor_fast_pct != 0 ? e->rotor_fast_pct * 573000u : 57300000u;
  } else {
    p->horn_target = e->rotor_slow_pct != 0 ? e->rotor_slow_pct * 730u : 73000u;
    drum_base = e->rotor_slow_pct != 0 ? e->rotor_slow_pct * 68000u : 6800000u;
  }
  const uint32_t scale = e->drum_speed_pct != 0 ? e->drum_speed_pct : 100u;
  p->drum_target = (drum_base * scale) / 10000u;  // wraps modulo 2^32 before dividing
  p->light_depth = (e->rotor_depth * 70) / 100 + 20;
  p->light_amount = e->rock == 1 ? e->rotor_mix / 3 : e->rotor_mix;
  p->horn_depth = ((e->rotor_depth * 18) / 100 + 8) * 256;
}

void rotor_light(j6_engine* e, const rotor_params* p, uint32_t frame, int32_t y, int32_t* left, int32_t* right) {
  *left = y;
  *right = y;
  if (e->rotor_on == 0 || e->rotor_mix == 0) return;  // speeds, angles and crossover stand still

  if (frame % 16 == 0) {
    e->horn_speed = ramp(e->horn_speed, p->horn_target, 1800);
    e->drum_speed = ramp(e->drum_speed, p->drum_target, 6800);
  }
  e->horn_phase += e->horn_speed;
  e->drum_phase += e->drum_speed;

  e->split_lp[0] = wrap_add(e->split_lp[0], wrap_sub(y, e->split_lp[0]) / 8);
  e->split_lp[1] = wrap_add(e->split_lp[1], wrap_sub(e->split_lp[0], e->split_lp[1]) / 8);
  const int32_t lo = e->split_lp[1];
  const int32_t hi = wrap_sub(y, lo);

  const int32_t k = p->light_depth;
  const int32_t m = p->light_amount;
  const int32_t sh = j6_sine[e->horn_phase >> 21];
  const int32_t sd = j6_sine[e->drum_phase >> 21];
  const int32_t br = j6_rotor_breathe[e->horn_phase >> 21];
  const int32_t a = (k * sh) / 32768;
  const int32_t c = (k * sd) / 65536;

  int32_t t = wrap_add(wrap_mul(hi, a + 100), wrap_mul(lo, c + 100)) / 100;
  t = wrap_mul(t, br + 115) / 115;
  *left = wrap_add(wrap_mul(100 - m, y), wrap_mul(t, m)) / 100;

  t = wrap_add(wrap_mul(100 - a, hi), wrap_mul(100 - c, lo)) / 100;
  t = wrap_mul(t, 115 - br) / 115;
  *right = wrap_add(wrap_mul(100 - m, y), wrap_mul(m, t)) / 100;
}

void rotor_full(j6_engine* e, const rotor_params* p, int32_t y, uint16_t w, int32_t* left, int32_t* right) {
  e->split_lp[0] = wrap_add(e->split_lp[0], wrap_mul(wrap_sub(y, e->split_lp[0]), 3500) / 32768);
  e->split_lp[1] = wrap_add(e->split_lp[1], wrap_mul(wrap_sub(e->split_lp[0], e->split_lp[1]), 3500) / 32768);
  const int32_t lo = e->split_lp[1];
  const int32_t hi = wrap_sub(y, lo);

  // Every frame; with the rotor off both rotors run down to a stop.
  const bool on = e->rotor_on != 0;
  const bool fast = e->rotor_fast != 0;
  e->horn_speed = ramp(e->horn_speed, on ? p->horn_target : 0, fast ? 38000 : 70000);
  e->drum_speed = ramp(e->drum_speed, on ? p->drum_target : 0, fast ? 210000 : 240000);
  e->horn_phase += e->horn_speed;
  e->drum_phase += e->drum_speed;

  *left = y;
  *right = y;
  const uint32_t pos = e->rotor_pos & kLineMask;
  e->horn_line[pos] = sat16(hi);
  e->drum_line[pos] = sat16(lo);

  if (on && e->rotor_mix != 0) {
    const uint32_t hp = e->horn_phase;
    const uint32_t dp = e->drum_phase;
    const int32_t depth = p->horn_depth;
    const int32_t hl = fractional_read(e->horn_line, pos, hp, 168, depth);
    const int32_t hr = fractional_read(e->horn_line, pos, hp + kSidePhase, 173, depth);
    const int32_t dl = fractional_read(e->drum_line, pos, dp, 240, depth / 3);
    const int32_t dr = fractional_read(e->drum_line, pos, dp - kSidePhase, 248, depth / 3);

    const int32_t f_hl = (j6_sine[hp >> 21] * 34) / 32768 + 100;
    const int32_t f_hr = j6_sine[(hp + kSidePhase) >> 21] / 1024 + 100;
    const int32_t f_dl = (j6_sine[dp >> 21] * 17) / 32768 + 100;
    const int32_t f_dr = (j6_sine[(dp - kSidePhase) >> 21] * 17) / 32768 + 100;

    // The ROCK voicing uses one fifth of the rotor amount.
    const uint32_t mix = e->rotor_mix;
    const int32_t g = static_cast<int32_t>(((32767u - w) * mix + w * (mix / 5)) / 32767u);

    const int32_t dry = wrap_mul(y, 100 - g);
    const int32_t wet_l = (hl * f_hl) / 100 + (dl * f_dl) / 100 + e->horn_line[(pos - 223) & kLineMask] / 10;
    const int32_t wet_r = (dr * f_dr) / 100 + (hr * f_hr) / 100 + e->horn_line[(pos - 257) & kLineMask] / 10;
    *left = wrap_add(dry, g * wet_l) / 100;
    *right = wrap_add(dry, g * wet_r) / 100;
  }
  e->rotor_pos = (pos + 1) & kLineMask;
}
