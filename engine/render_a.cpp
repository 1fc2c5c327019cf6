// Render variant A: the straightforward form.  Every voice samples its
// wheels through the shared cache, bar lists, contact delays and bar gains
// are worked out inside the frame, and there is no shared-wheel mode.
#include "render_loop.h"
#include "render_variants.h"

void j6_render_stereo_A(j6_engine* e, int16_t* out, uint32_t frames) {
  render_loop<render_form{false, weight_form::per_voice, false, decay_form::plain}>(e, out, frames);
}
