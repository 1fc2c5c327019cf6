// Rotary speaker: crossover into horn and drum, speed glides, and either the
// light rotor (SAFE, amplitude modulation only) or the full rotor with its
// Doppler delay lines.
#pragma once

#include <cstdint>

#include "fixed_point.h"
#include "j6_engine.h"

inline constexpr uint32_t kRotorLineMask = 1023;
inline constexpr uint32_t kRotorSidePhase = 0x60000000u;  // tap angle offset between the sides

struct rotor_params {
  uint32_t horn_target;  // Th, angle increment per sample
  uint32_t drum_target;  // Td
  int32_t light_depth;   // k = rotor_depth * 70 / 100 + 20
  int32_t light_amount;  // m = rotor_mix, or rotor_mix / 3 in ROCK
  int32_t horn_depth;    // D, in 1/256 sample; the drum taps use D / 3
};

void rotor_setup(const j6_engine* e, rotor_params* p);

// `frame` is the frame index within the current render call: the light
// rotor's speeds step on frames 0, 16, 32, ...
void rotor_light(j6_engine* e, const rotor_params* p, uint32_t frame, int32_t y, int32_t* left, int32_t* right);

// `w` is this frame's ROCK crossfade weight (rock_mix after the voicing step).
void rotor_full(j6_engine* e, const rotor_params* p, int32_t y, uint16_t w, int32_t* left, int32_t* right);

// The light rotor's work while it is on (rotor_on and rotor_mix non-zero).
inline void rotor_light_on(j6_engine* e, const rotor_params* p, uint32_t frame, int32_t y, int32_t* left,
                           int32_t* right) {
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

// The full rotor's amount G for ROCK weight w: the ROCK voicing uses one
// fifth of the rotor amount.
inline int32_t rotor_amount(uint32_t mix, uint32_t w) {
  return static_cast<int32_t>(((32767u - w) * mix + w * (mix / 5)) / 32767u);
}

// The full rotor's state from frame to frame: the crossover, the speed
// glides (`speeds` may be false only while the rotors stand still with the
// rotor off: both speeds 0, where the glide is a no-op) and both lines
// written.  Returns the line position written.
template <bool Speeds = true>
inline uint32_t rotor_full_advance(j6_engine* e, const rotor_params* p, int32_t y) {
  e->split_lp[0] = wrap_add(e->split_lp[0], wrap_mul(wrap_sub(y, e->split_lp[0]), 3500) / 32768);
  e->split_lp[1] = wrap_add(e->split_lp[1], wrap_mul(wrap_sub(e->split_lp[0], e->split_lp[1]), 3500) / 32768);
  const int32_t lo = e->split_lp[1];
  const int32_t hi = wrap_sub(y, lo);

  if (Speeds) {
    // Every frame; with the rotor off both rotors run down to a stop.
    const bool on = e->rotor_on != 0;
    const bool fast = e->rotor_fast != 0;
    e->horn_speed = ramp(e->horn_speed, on ? p->horn_target : 0, fast ? 38000 : 70000);
    e->drum_speed = ramp(e->drum_speed, on ? p->drum_target : 0, fast ? 210000 : 240000);
    e->horn_phase += e->horn_speed;
    e->drum_phase += e->drum_speed;
  }

  const uint32_t pos = e->rotor_pos & kRotorLineMask;
  e->horn_line[pos] = sat16(hi);
  e->drum_line[pos] = sat16(lo);
  e->rotor_pos = (pos + 1) & kRotorLineMask;
  return pos;
}

// The full rotor's taps and mixes for one frame with amount g, its lines
// written at pos and its angles hp and dp: they read the lines and nothing
// else of the state.
inline void rotor_taps(const j6_engine* e, const rotor_params* p, int32_t y, int32_t g, uint32_t pos, uint32_t hp,
                       uint32_t dp, int32_t* left, int32_t* right) {
  const int32_t depth = p->horn_depth;
  const int32_t hl = fractional_read(e->horn_line, pos, hp, 168, depth);
  const int32_t hr = fractional_read(e->horn_line, pos, hp + kRotorSidePhase, 173, depth);
  const int32_t dl = fractional_read(e->drum_line, pos, dp, 240, depth / 3);
  const int32_t dr = fractional_read(e->drum_line, pos, dp - kRotorSidePhase, 248, depth / 3);

  const int32_t f_hl = (j6_sine[hp >> 21] * 34) / 32768 + 100;
  const int32_t f_hr = j6_sine[(hp + kRotorSidePhase) >> 21] / 1024 + 100;
  const int32_t f_dl = (j6_sine[dp >> 21] * 17) / 32768 + 100;
  const int32_t f_dr = (j6_sine[(dp - kRotorSidePhase) >> 21] * 17) / 32768 + 100;

  const int32_t dry = wrap_mul(y, 100 - g);
  const int32_t wet_l = (hl * f_hl) / 100 + (dl * f_dl) / 100 + e->horn_line[(pos - 223) & kRotorLineMask] / 10;
  const int32_t wet_r = (dr * f_dr) / 100 + (hr * f_hr) / 100 + e->horn_line[(pos - 257) & kRotorLineMask] / 10;
  *left = wrap_add(dry, g * wet_l) / 100;
  *right = wrap_add(dry, g * wet_r) / 100;
}

// The full rotor with this frame's amount g.  `taps` is rotor_on and
// rotor_mix both non-zero; without them the pair is the input.
template <bool Taps, bool Speeds = true>
inline void rotor_full_step(j6_engine* e, const rotor_params* p, int32_t y, int32_t g, int32_t* left,
                            int32_t* right) {
  const uint32_t pos = rotor_full_advance<Speeds>(e, p, y);
  if (Taps) {
    rotor_taps(e, p, y, g, pos, e->horn_phase, e->drum_phase, left, right);
  } else {
    *left = y;
    *right = y;
  }
}
