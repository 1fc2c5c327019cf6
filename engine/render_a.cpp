// Placeholder render while the stages land.
#include "j6_engine.h"
void j6_render_stereo(j6_engine* e, int16_t* out, uint32_t frames) {
  if (!out) return;
  for (uint32_t i = 0; i < frames; ++i) {
    out[2 * i] = out[2 * i + 1] = 0;
    if (++e->clock == 0) e->clock = 1;
  }
}
