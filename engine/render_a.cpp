// Placeholder render while the stages land.
#include "render_variants.h"
void j6_render_stereo_A(j6_engine* e, int16_t* out, uint32_t frames) {
  if (!out) return;
  for (uint32_t i = 0; i < frames; ++i) {
    out[2 * i] = out[2 * i + 1] = 0;
    if (++e->clock == 0) e->clock = 1;
  }
}
