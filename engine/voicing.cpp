// Drive and voicings.
//
// Scaling and overflow
// - soft_clip: magnitudes up to 0xFFFFF interpolate the 2049-entry table in
//   unsigned 32 bits (difference <= 499, times f <= 511); beyond that the
//   curve m K / (m + K) is taken in unsigned 64 bits.
// - amp_saturate: the pre-gain x k / 256 (k <= 3571) is a 64-bit product
//   truncated toward zero, keeping its low 32 bits.  The wet/dry mix is
//   32-bit: amount c stays within 255 * 20500; the dry product
//   (100 - amount) x wraps (wrap_mul) only for inputs far outside the audio
//   range, where the result is not defined by the design anyway.
// - Normal voicing: the ROCK filters run on int32 states through
//   filter_step (truncating Q15).  The pre-mix and the cabinet sum are
//   32-bit (wrap_* so that inputs far outside the audio range wrap instead
//   of overflowing); the sag gain, the cabinet mix and the B3/ROCK crossfade
//   are always formed in 64 bits, so they are exact for every input.  All
//   divisions truncate toward zero.
// - SAFE voicing: 32-bit products throughout (safe_pre <= 511,
//   safe_gain <= 1021), wrapping via wrap_mul for out-of-range inputs;
//   truncating divisions by small constants replace the Q15 filters.
#include "voicing.h"

#include "fixed_point.h"

void voicing_setup(const j6_engine* e, voicing_params* p) {
  const int32_t tone = e->tone;
  p->pre_a = tone / 20 + 5;
  p->g_slew = static_cast<uint16_t>(tone * 72 + 1250);
  p->g_fast = static_cast<uint16_t>(tone * 45 + 12500);
  p->presence = tone / 20;
  p->safe_pre = e->rock == 1 ? e->drive + 256 : e->drive / 6 + 256;
  p->safe_gain = 3 * e->gain + 256;
  p->safe_tone = tone + 30;
}

uint32_t soft_clip(const uint16_t* table, uint32_t k, uint32_t m) {
  if (m <= 0xFFFFFu) {
    const uint32_t i = m >> 9;
    const uint32_t f = m & 511u;
    return table[i] + (((static_cast<uint32_t>(table[i + 1]) - table[i]) * f) >> 9);
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(m) * k / (static_cast<uint64_t>(m) + k));
}

int32_t amp_saturate(int32_t x, uint8_t amount) {
  // Identity by contract; the mix below would wrap 100 x for huge inputs.
  if (amount == 0) return x;
  const int64_t k = 13 * amount + 256;
  const int32_t y = static_cast<int32_t>(static_cast<int64_t>(x) * k / 256);
  const uint32_t m = mag32(y);
  const int32_t c = y >= 0 ? static_cast<int32_t>(soft_clip(j6_clip_16500, 16500, m))
                           : -static_cast<int32_t>(soft_clip(j6_clip_20500, 20500, m));
  return wrap_add(amount * c, wrap_mul(100 - amount, x)) / 100;
}

namespace {

// The ROCK chain on the conditioned sum m; reads and updates its states.
int32_t rock_part(j6_engine* e, const voicing_params* p, int32_t m) {
  e->drive_hp = wrap_add(e->drive_hp, wrap_sub(m, e->drive_hp) / 384);
  const int32_t x = wrap_sub(m, e->drive_hp);  // DC blocked
  filter_step(e->slew, x, p->g_slew);
  const int32_t pre = wrap_add(wrap_mul(12 - p->pre_a, e->slew), wrap_mul(p->pre_a, x)) / 12;

  const uint32_t level = mag32(x);
  const int32_t capped = level < 16000u ? static_cast<int32_t>(level) : 16000;
  e->sag = wrap_add(e->sag, sag_step(capped - e->sag));
  int32_t y = static_cast<int32_t>(static_cast<int64_t>(pre) * (256 - e->sag / 500) / 256);

  if (e->gain != 0) y = amp_saturate(y, e->gain);
  if (e->drive != 0) y = amp_saturate(y, e->drive);

  filter_step(e->cab_lp_slow, y, 850);
  filter_step(e->cab_lp_mid, y, 7800);
  filter_step(e->cab_lp_fast, y, p->g_fast);
  const int32_t slow = e->cab_lp_slow, mid = e->cab_lp_mid, fast = e->cab_lp_fast;
  int32_t cab = wrap_sub(fast, wrap_mul(7, slow) / 10);
  cab = wrap_add(cab, wrap_sub(mid, slow) / 3);
  cab = wrap_add(cab, wrap_mul(p->presence, wrap_sub(y, fast)) / 16);
  const int64_t mix = static_cast<int64_t>(e->cabinet) * cab + static_cast<int64_t>(100 - e->cabinet) * y;
  return static_cast<int32_t>(mix / 100);
}

}  // namespace

int32_t voicing_normal(j6_engine* e, const voicing_params* p, int32_t m) {
  if (e->rock == 1)
    e->rock_mix = static_cast<uint16_t>(e->rock_mix > 32767 - 30 ? 32767 : e->rock_mix + 30);
  else
    e->rock_mix = static_cast<uint16_t>(e->rock_mix < 30 ? 0 : e->rock_mix - 30);
  const int64_t w = e->rock_mix;

  int64_t sum = 0;
  if (w < 32767) {
    const int32_t b = e->drive >= 4 ? amp_saturate(m, static_cast<uint8_t>(e->drive / 4)) : m;
    sum += static_cast<int64_t>(b) * (32767 - w);
  }
  if (w > 0) sum += static_cast<int64_t>(rock_part(e, p, m)) * w;
  return static_cast<int32_t>(sum / 32767);
}

int32_t voicing_safe(j6_engine* e, const voicing_params* p, int32_t m) {
  const int32_t o = wrap_mul(p->safe_pre, m) / 256;
  if (e->rock != 1) return o;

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
