#include "swell.h"

#include "fixed_point.h"

void swell_init(swell_stage* s) {
  s->gain_q15 = kSwellFull;
  s->target_q15 = kSwellFull;
}

void swell_set_pedal(swell_stage* s, uint8_t value) { s->target_q15 = swell_target_for_pedal(value); }

void swell_process(swell_stage* s, int16_t* pcm, uint32_t frames) {
  // At rest at full swell the product is the identity (j6_master_gain_exact
  // with 32767 returns pcm for every pcm), so the block is left as it is.
  if (s->gain_q15 == kSwellFull && s->target_q15 == kSwellFull) return;
  uint32_t gain = s->gain_q15;
  for (uint32_t i = 0; i < frames; ++i) {
    gain = ramp(gain, s->target_q15, kSwellRampDivisor);
    const uint16_t g = static_cast<uint16_t>(gain);
    pcm[2 * i] = static_cast<int16_t>(j6_master_gain_exact(pcm[2 * i], g));
    pcm[2 * i + 1] = static_cast<int16_t>(j6_master_gain_exact(pcm[2 * i + 1], g));
  }
  s->gain_q15 = static_cast<uint16_t>(gain);
}
