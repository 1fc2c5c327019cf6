// Render variants a, b and c: the same algorithm as variant A with the
// per-frame work moved into the block.  Bar lists, contact delays and the
// bar-gain table are built once per block, chords evaluate each shared wheel
// once per frame, and the percussion decays in fixed steps.  They differ
// only in how the steady-chord weights are gathered.
#include "percussion.h"
#include "render_chain.h"
#include "render_variants.h"
#include "summing.h"
#include "tails.h"

namespace {

enum class variant : uint8_t { a, b, c };

template <variant V>
void render_fast(j6_engine* e, int16_t* out, uint32_t frames) {
  if (out == nullptr) return;
  if (silent_shortcut(e, out, frames)) return;

  bool steady = steady_chord_eligible(e);
  // c looks at the voices a second time before it commits to the mode
  if (V == variant::c && steady) steady = steady_chord_eligible(e);
  steady_block s{};
  voice_block voices;
  if (steady)
    s = steady_setup(e, frames, V == variant::a ? weight_form::bank_table : weight_form::per_voice);
  else
    voice_block_setup(e, &voices, frames);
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
      if (i % 16 == 0) {
        drawbar_ramp_step(e);
        voice_block_gains(e, &voices);
      }
      sound = voice_sum_frame_listed(e, &voices, &total);
    }
    if (percussion_frame(e, &perc, &total, decay_form::stepped)) sound = true;
    frame_chain(e, &chain, i, sound, total, out + 2 * i);
  }
  if (steady) steady_finish(e, &s, frames);
}

}  // namespace

void j6_render_stereo_a(j6_engine* e, int16_t* out, uint32_t frames) { render_fast<variant::a>(e, out, frames); }
void j6_render_stereo_b(j6_engine* e, int16_t* out, uint32_t frames) { render_fast<variant::b>(e, out, frames); }
void j6_render_stereo_c(j6_engine* e, int16_t* out, uint32_t frames) { render_fast<variant::c>(e, out, frames); }
