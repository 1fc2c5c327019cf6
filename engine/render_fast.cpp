// Render variants a, b and c: the per-frame work moved into the block.  Bar
// lists, contact delays and the bar-gain table are built once per block,
// chords evaluate each shared wheel once per frame, and the percussion
// decays in fixed steps.  They differ only in how steady-chord mode is
// entered: a gathers the weights through a bank table, b per voice, and c
// per voice after a second look at the steadiness condition.
#include "render_loop.h"
#include "render_variants.h"

void j6_render_stereo_a(j6_engine* e, int16_t* out, uint32_t frames) {
  render_loop<render_form{true, weight_form::bank_table, false, decay_form::stepped}>(e, out, frames);
}
void j6_render_stereo_b(j6_engine* e, int16_t* out, uint32_t frames) {
  render_loop<render_form{true, weight_form::per_voice, false, decay_form::stepped}>(e, out, frames);
}
void j6_render_stereo_c(j6_engine* e, int16_t* out, uint32_t frames) {
  render_loop<render_form{true, weight_form::per_voice, true, decay_form::stepped}>(e, out, frames);
}
