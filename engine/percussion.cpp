/*
 * Adds a decaying percussion tone to the organ sum: setup first lists the wheels of the held upper
 * voices, then each frame sums them, scales by the one shared envelope and steps it.
 */
#include "percussion.h"

#include "tonewheel.h"

void percussion_setup(const j6_engine* e, percussion_block* p) {
  p->count = 0;
  if (e->percussion_on == 0 || e->percussion_env == 0) return;
  const int bar = e->percussion_harmonic == 2 ? 3 : 4;
  for (const j6_voice& v : e->voice)
    if (v.active && v.manual == 0 && !v.released) p->wheel[p->count++] = v.wheel[bar];
}

bool percussion_frame(j6_engine* e, const percussion_block* p, int32_t* total, decay_form form) {
  const uint32_t v = e->percussion_env;
  if (e->percussion_on == 0 || v == 0) return false;
  if (p->count != 0) {
    int32_t sum = 0;
    for (uint8_t i = 0; i < p->count; ++i) sum += shared_wheel_sample(e, p->wheel[i]);
    *total += static_cast<int32_t>(static_cast<int64_t>(sum) * v / 260000);
  }
  // The envelope decays even when the list is empty; from 0x7FFF both forms take 4.
  e->percussion_env = form == decay_form::plain ? percussion_decay_plain(v) : percussion_decay_stepped(v);
  // a last step from 1 to 0 alone does not make the frame sound
  return v >= 2;
}
