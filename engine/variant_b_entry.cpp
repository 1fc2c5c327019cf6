// Links render variant b as the program's j6_render_stereo.
#include "render_variants.h"

void j6_render_stereo(j6_engine* e, int16_t* out, uint32_t frames) { j6_render_stereo_b(e, out, frames); }
