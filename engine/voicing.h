// Drive and voicings: the asymmetric soft clip amp_saturate, the B3 and ROCK
// chains with their crossfade, and the SAFE voicing.
#pragma once

#include <cstdint>

#include "fixed_point.h"
#include "j6_engine.h"

// Per-block coefficients, all from the parameter bytes.
struct voicing_params {
  int32_t pre_a;      // tone / 20 + 5: weight of the unfiltered signal in the ROCK pre-mix (of 12)
  uint16_t g_slew;    // tone * 72 + 1250, Q15
  uint16_t g_fast;    // tone * 45 + 12500, Q15
  int32_t presence;   // tone / 20
  int32_t safe_pre;   // drive + 256 (ROCK) or drive / 6 + 256, in 1/256
  int32_t safe_gain;  // 3 * gain + 256, in 1/256
  int32_t safe_tone;  // tone + 30
};

void voicing_setup(const j6_engine* e, voicing_params* p);

// clip_K(m): interpolated soft-clip curve m K / (m + K) for a magnitude m.
inline uint32_t soft_clip(const uint16_t* table, uint32_t k, uint32_t m) {
  if (m <= 0xFFFFFu) {
    const uint32_t i = m >> 9;
    const uint32_t f = m & 511u;
    return table[i] + (((static_cast<uint32_t>(table[i + 1]) - table[i]) * f) >> 9);
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(m) * k / (static_cast<uint64_t>(m) + k));
}

// The wide products of the voicing (the pre-gain of amp_saturate, the sag
// gain, the cabinet mix and the B3/ROCK crossfade) in two forms that agree
// for every input: Wide always forms them in 64 bits, Narrow forms them in
// 32 bits whenever the operands are small enough that they cannot overflow.
enum class product_form : uint8_t { wide, narrow };

// Soft clip with dry/wet by `amount` percent.
template <product_form P>
inline int32_t amp_saturate_t(int32_t x, uint8_t amount) {
  // Identity by contract; the mix below would wrap 100 x for huge inputs.
  if (amount == 0) return x;
  const int32_t k = 13 * amount + 256;
  int32_t y;
  // k <= 1556 for amount <= 100, so x k stays below 2^31 for |x| <= 10^6.
  if (P == product_form::narrow && amount <= 100 && mag32(x) <= 1000000u)
    y = x * k / 256;
  else
    y = static_cast<int32_t>(static_cast<int64_t>(x) * k / 256);
  const uint32_t m = mag32(y);
  const int32_t c = y >= 0 ? static_cast<int32_t>(soft_clip(j6_clip_16500, 16500, m))
                           : -static_cast<int32_t>(soft_clip(j6_clip_20500, 20500, m));
  return wrap_add(amount * c, wrap_mul(100 - amount, x)) / 100;
}

// Soft clip with dry/wet by `amount` percent; the scaling product is 64-bit.
int32_t amp_saturate(int32_t x, uint8_t amount);

// rock_mix's step toward the selected voicing; returns the new weight W.
inline uint16_t rock_mix_step(j6_engine* e) {
  if (e->rock == 1)
    e->rock_mix = static_cast<uint16_t>(e->rock_mix > 32767 - 30 ? 32767 : e->rock_mix + 30);
  else
    e->rock_mix = static_cast<uint16_t>(e->rock_mix < 30 ? 0 : e->rock_mix - 30);
  return e->rock_mix;
}

// The B3 part on the conditioned sum m.
template <product_form P>
inline int32_t b3_part(const j6_engine* e, int32_t m) {
  return e->drive >= 4 ? amp_saturate_t<P>(m, static_cast<uint8_t>(e->drive / 4)) : m;
}

// The ROCK chain on the conditioned sum m; reads and updates its states.
template <product_form P>
inline int32_t rock_part(j6_engine* e, const voicing_params* p, int32_t m) {
  e->drive_hp = wrap_add(e->drive_hp, wrap_sub(m, e->drive_hp) / 384);
  const int32_t x = wrap_sub(m, e->drive_hp);  // DC blocked
  filter_step(e->slew, x, p->g_slew);
  const int32_t pre = wrap_add(wrap_mul(12 - p->pre_a, e->slew), wrap_mul(p->pre_a, x)) / 12;

  const uint32_t level = mag32(x);
  const int32_t capped = level < 16000u ? static_cast<int32_t>(level) : 16000;
  e->sag = wrap_add(e->sag, sag_step(capped - e->sag));
  int32_t y;
  // the sag factor is at most 256 (sag is never negative)
  if (P == product_form::narrow && mag32(pre) <= 0x7FFFFFu && e->sag >= 0)
    y = pre * (256 - e->sag / 500) / 256;
  else
    y = static_cast<int32_t>(static_cast<int64_t>(pre) * (256 - e->sag / 500) / 256);

  if (e->gain != 0) y = amp_saturate_t<P>(y, e->gain);
  if (e->drive != 0) y = amp_saturate_t<P>(y, e->drive);

  filter_step(e->cab_lp_slow, y, 850);
  filter_step(e->cab_lp_mid, y, 7800);
  filter_step(e->cab_lp_fast, y, p->g_fast);
  const int32_t slow = e->cab_lp_slow, mid = e->cab_lp_mid, fast = e->cab_lp_fast;
  int32_t cab = wrap_sub(fast, wrap_mul(7, slow) / 10);
  cab = wrap_add(cab, wrap_sub(mid, slow) / 3);
  cab = wrap_add(cab, wrap_mul(p->presence, wrap_sub(y, fast)) / 16);
  // weights of at most 255 in magnitude: 32 bits hold both products and their sum
  if (P == product_form::narrow && mag32(cab) <= 1000000u && mag32(y) <= 1000000u)
    return (e->cabinet * cab + (100 - e->cabinet) * y) / 100;
  const int64_t mix = static_cast<int64_t>(e->cabinet) * cab + static_cast<int64_t>(100 - e->cabinet) * y;
  return static_cast<int32_t>(mix / 100);
}

// The normal voicing's output for weight w (after its step): the
// crossfade of the B3 part and the ROCK part, each computed only when its
// weight is not 0.
template <product_form P>
inline int32_t voicing_normal_t(j6_engine* e, const voicing_params* p, int32_t m) {
  const int32_t w = rock_mix_step(e);
  if (P == product_form::narrow) {
    // a weight of 0 leaves the other part exactly: x 32767 / 32767
    if (w == 0) return b3_part<P>(e, m);
    if (w == 32767) return rock_part<P>(e, p, m);
  }
  const int32_t b = w < 32767 ? b3_part<P>(e, m) : 0;
  const int32_t r = w > 0 ? rock_part<P>(e, p, m) : 0;
  // the two weights add up to 32767: with both parts below 2^16 the sum fits
  if (P == product_form::narrow && mag32(b) <= 65535u && mag32(r) <= 65535u)
    return (b * (32767 - w) + r * w) / 32767;
  return static_cast<int32_t>((static_cast<int64_t>(b) * (32767 - w) + static_cast<int64_t>(r) * w) / 32767);
}

// SAFE voicing (safe != 0); never reads or changes rock_mix.
inline int32_t voicing_safe_b3(const voicing_params* p, int32_t m) { return wrap_mul(p->safe_pre, m) / 256; }
inline int32_t voicing_safe_rock(j6_engine* e, const voicing_params* p, int32_t m) {
  const int32_t o = voicing_safe_b3(p, m);
  const int32_t o2 = wrap_mul(o, p->safe_gain);
  const int32_t r = o2 / 256;
  // The sign test is on the product, so -255..-1 (r == 0) takes the positive curve.
  const int32_t q = o2 < -255 ? -static_cast<int32_t>(soft_clip(j6_clip_20500, 20500, mag32(r)))
                              : static_cast<int32_t>(soft_clip(j6_clip_16500, 16500, mag32(r)));
  const int32_t drive = e->drive;
  const int32_t v = wrap_add(drive * q, wrap_mul(100 - drive, r)) / 100;

  e->cab_lp_slow = wrap_add(e->cab_lp_slow, wrap_sub(v, e->cab_lp_slow) / 32);
  e->cab_lp_mid = wrap_add(e->cab_lp_mid, wrap_sub(v, e->cab_lp_mid) / 5);
  e->cab_lp_fast = wrap_add(e->cab_lp_fast, wrap_sub(v, e->cab_lp_fast) / 3);
  const int32_t slow = e->cab_lp_slow, mid = e->cab_lp_mid, fast = e->cab_lp_fast;
  int32_t cab = wrap_sub(fast, slow / 3);
  cab = wrap_add(cab, wrap_mul(wrap_sub(mid, slow), p->safe_tone) / 170);
  cab = wrap_sub(cab, wrap_mul(wrap_sub(fast, mid), 100 - e->tone) / 240);
  return wrap_add(wrap_mul(cab, e->cabinet), wrap_mul(100 - e->cabinet, v)) / 100;
}

// Normal voicing (safe == 0): steps rock_mix first, then B3, ROCK and their
// crossfade.  The updated rock_mix is this frame's ROCK weight for rotor_full.
int32_t voicing_normal(j6_engine* e, const voicing_params* p, int32_t m);
// SAFE voicing (safe != 0); never reads or changes rock_mix.
int32_t voicing_safe(j6_engine* e, const voicing_params* p, int32_t m);
