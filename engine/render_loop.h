// The block render loop shared by every variant.  A variant is a set of
// choices of how the same arithmetic is arranged; each gives the same PCM
// and leaves the same engine record.  Only the files that define a
// variant's entry point include this.
#pragma once

#include "percussion.h"
#include "render_chain.h"
#include "summing.h"
#include "tails.h"

struct render_form {
  bool block_lists;         // bar lists, gains and the shared-wheel set once per block (else per frame)
  weight_form weights;      // how steady-chord weights are gathered
  bool recheck_steady;      // look at the voices a second time before taking steady-chord mode
  decay_form percussion;    // how the percussion envelope steps
};

template <render_form F>
void render_loop(j6_engine* e, int16_t* out, uint32_t frames) {
  if (out == nullptr) return;
  if (silent_shortcut(e, out, frames)) return;

  bool steady = steady_chord_eligible(e);
  if (F.recheck_steady && steady) steady = steady_chord_eligible(e);
  steady_block s{};
  voice_block voices;
  if (steady)
    s = steady_setup(e, frames, F.weights);
  else if (F.block_lists)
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
        if (F.block_lists) bar_gains(e, voices.gain);
      }
      sound = F.block_lists ? voice_sum_frame_listed(e, &voices, &total) : voice_sum_frame_plain(e, &total);
    }
    if (percussion_frame(e, &perc, &total, F.percussion)) sound = true;
    frame_chain(e, &chain, i, sound, total, out + 2 * i);
  }
  if (steady) steady_finish(e, &s, frames);
}
