// The parts of a render call that every variant shares: the per-block
// constants of the stages after the organ sum, and the frame's chain from
// the sound-or-silence decision to the 16-bit output.
#pragma once

#include <cstdint>

#include "j6_engine.h"
#include "rotor.h"
#include "space.h"
#include "voicing.h"

struct chain_block {
  uint16_t headroom_target;
  rotor_params rotor;
  space_params space;
  int32_t scanner_depth;
  voicing_params voicing;
};

// Block setup steps after the summing mode: headroom target, rotor targets,
// space parameters, scanner depth, voicing and rotor constants.
void chain_setup(j6_engine* e, chain_block* b);

// Saw crossfade and clock, the first two steps of every frame.
void frame_start(j6_engine* e);

// Everything after summing and percussion: decides sound or silence, runs
// conditioning, voicing, scanner, rotor, space and output guard, and writes
// the frame's two samples to out[0] and out[1].  `frame` is the index of the
// frame within the call.
void frame_chain(j6_engine* e, const chain_block* b, uint32_t frame, bool sound, int32_t total, int16_t* out);
