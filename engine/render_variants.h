// The render variants by name.  Every variant is the same algorithm and gives
// the same PCM and the same engine record, byte for byte; a host program
// normally links one of them as j6_render_stereo, while tools that compare
// or choose variants call them by these names.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// A: the straightforward form.
void j6_render_stereo_A(j6_engine* e, int16_t* out, uint32_t frames);
