// The render variants by name.  Every variant is the same algorithm and gives
// the same PCM and the same engine record, byte for byte; a host program
// normally links one of them as j6_render_stereo, while tools that compare
// or choose variants call them by these names.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// A: the straightforward form.
void j6_render_stereo_A(j6_engine* e, int16_t* out, uint32_t frames);

// a, b, c: bar lists and gains per block, shared-wheel mode, stepped
// percussion decay; a gathers steady-chord weights through a bank table,
// c re-checks the steady-chord condition before taking the mode.
void j6_render_stereo_a(j6_engine* e, int16_t* out, uint32_t frames);
void j6_render_stereo_b(j6_engine* e, int16_t* out, uint32_t frames);
void j6_render_stereo_c(j6_engine* e, int16_t* out, uint32_t frames);
