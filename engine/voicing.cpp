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
//   are formed in 64 bits (the narrow form of the fast render takes 32 bits
//   where the operands are bounded so that nothing can overflow), so they
//   are exact for every input.  All divisions truncate toward zero.
// - SAFE voicing: 32-bit products throughout (safe_pre <= 511,
//   safe_gain <= 1021), wrapping via wrap_mul for out-of-range inputs;
//   truncating divisions by small constants replace the Q15 filters.
#include "voicing.h"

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

int32_t amp_saturate(int32_t x, uint8_t amount) { return amp_saturate_t<product_form::wide>(x, amount); }

int32_t voicing_normal(j6_engine* e, const voicing_params* p, int32_t m) {
  return voicing_normal_t<product_form::wide>(e, p, m);
}

int32_t voicing_safe(j6_engine* e, const voicing_params* p, int32_t m) {
  return e->rock == 1 ? voicing_safe_rock(e, p, m) : voicing_safe_b3(p, m);
}
