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
  rotor_light_on(e, p, frame, y, left, right);
}

void rotor_full(j6_engine* e, const rotor_params* p, int32_t y, uint16_t w, int32_t* left, int32_t* right) {
  if (e->rotor_on != 0 && e->rotor_mix != 0)
    rotor_full_step<true>(e, p, y, rotor_amount(e->rotor_mix, w), left, right);
  else
    rotor_full_step<false>(e, p, y, 0, left, right);
}
