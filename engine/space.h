// Space stage: echo and reverb added to the stereo pair in place.
#pragma once

#include <cstdint>

#include "fixed_point.h"
#include "j6_engine.h"

inline constexpr uint32_t kEchoMask = 16383;

struct space_params {
  int32_t echo_delay;   // delay_time * 140 + 1400
  int32_t damp_div;     // reverb_damp / 14 + 2
  int32_t feedback;     // min(232, base + reverb_decay / 2)
  uint32_t damp_recip;  // 65536 / damp_div
  uint8_t delay_tone;
  uint8_t reverb_type;
};

void space_setup(const j6_engine* e, space_params* p);

void space_process(j6_engine* e, int32_t* left, int32_t* right, const space_params* p);

// Echo (delay_mix non-zero) on the pair, fed by sum = left + right.
inline void echo_step(j6_engine* e, int32_t sum, int32_t* left, int32_t* right, const space_params* p) {
  const uint32_t i = e->delay_pos & kEchoMask;
  e->delay_pos += 1;
  const int32_t tap = e->delay_line[(i - static_cast<uint32_t>(p->echo_delay)) & kEchoMask];
  e->delay_line[i] = sat16((e->delay_feedback * tap) / 130 + sum / 4);
  const int32_t level = e->delay_mix;
  *left = wrap_add(*left, level * (((100 - p->delay_tone / 3) * tap) / 100) / 100);
  *right = wrap_add(*right, level * (((p->delay_tone / 5 + 80) * tap) / 100) / 100);
}

// Only the reverb runs: wipe the echo line one entry per sample.
inline void echo_wipe(j6_engine* e) {
  e->delay_line[e->delay_pos & kEchoMask] = 0;
  e->delay_pos += 1;
}

// One damped feedback line: read, low-pass, write back with the input.
inline int32_t reverb_line(int16_t* line, uint32_t index, int32_t* lp, int32_t x, const space_params* p) {
  const int32_t v = line[index];
  *lp += div_by_reciprocal(v - *lp, p->damp_div, p->damp_recip);
  line[index] = sat16((*lp * p->feedback) / 256 + x);
  return v;
}

// Reverb (reverb_type and reverb_mix non-zero) on the pair.
inline void reverb_step(j6_engine* e, int32_t sum, int32_t* left, int32_t* right, const space_params* p) {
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

// The stage with its switches known: Echo is delay_mix non-zero, Reverb is
// reverb_type and reverb_mix both non-zero.
template <bool Echo, bool Reverb>
inline void space_step(j6_engine* e, int32_t* left, int32_t* right, const space_params* p) {
  const int32_t sum = wrap_add(*left, *right);
  if (Echo)
    echo_step(e, sum, left, right, p);
  else if (Reverb)
    echo_wipe(e);
  if (Reverb) reverb_step(e, sum, left, right, p);
}
