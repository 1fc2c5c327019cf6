// Render variant A: the straightforward form.  Every voice samples its
// wheels through the shared cache, bar lists, contact delays and bar gains
// are worked out inside the frame, and there is no shared-wheel mode.
#include "percussion.h"
#include "render_chain.h"
#include "render_variants.h"
#include "summing.h"
#include "tails.h"

void j6_render_stereo_A(j6_engine* e, int16_t* out, uint32_t frames) {
  if (out == nullptr) return;
  if (silent_shortcut(e, out, frames)) return;

  const bool steady = steady_chord_eligible(e);
  steady_block s{};
  if (steady) s = steady_setup(e, frames);
  chain_block chain;
  chain_setup(e, &chain);
  percussion_block perc;
  percussion_setup(e, &perc);

  for (uint32_t i = 0; i < frames; ++i) {
    frame_start(e);
    int32_t total = 0;
    bool sound;
    if (steady) {
      total = steady_frame(e, &s);
      sound = true;
    } else {
      if (i % 16 == 0) drawbar_ramp_step(e);
      sound = voice_sum_frame_plain(e, &total);
    }
    if (percussion_frame(e, &perc, &total, decay_form::plain)) sound = true;
    frame_chain(e, &chain, i, sound, total, out + 2 * i);
  }
  if (steady) steady_finish(e, &s, frames);
}
