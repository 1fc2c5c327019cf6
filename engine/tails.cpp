/*
 * Handles the frames after the last sound. silent_shortcut answers a whole block with zeros once
 * voices, tails and space lines are idle, while still moving the clock, saw blend and drawbar
 * gains. Until then silent_frame clears the space lines a little per call, tracked by
 * space_clear_pos, which the shortcut waits on.
 */
#include "tails.h"

#include <cstring>

#include "saw_blend.h"
#include "summing.h"

bool silent_shortcut_applies(const j6_engine* e, uint32_t frames) {
  if (frames < 1 || frames > 4096) return false;
  if (static_cast<uint64_t>(e->clock) + frames > 0xFFFFFFFFull) return false;
  if (e->percussion_env != 0 || e->sounding != 0 || e->tail_hold != 0 || e->out_fade != 0) return false;
  if (e->tail_clean == 0 || e->space_clear_pos < 16384) return false;
  for (const j6_voice& v : e->voice)
    if (v.active) return false;
  return true;
}

bool silent_shortcut(j6_engine* e, int16_t* out, uint32_t frames) {
  if (!silent_shortcut_applies(e, frames)) return false;
  saw_blend_move(e, 128u * frames);
  e->clock += frames;
  // Rounds up to match ramp steps at frames 0, 16, 32: a block of 17 frames takes two.
  for (uint32_t i = 0; i < (frames + 15) / 16; ++i) drawbar_ramp_step(e);
  std::memset(out, 0, frames * 2 * sizeof *out);
  return true;
}

frame_decision tail_decide(j6_engine* e, bool sound, int32_t total) { return tail_step(e, sound, total); }

void silent_frame(j6_engine* e) {
  if (e->tail_clean == 0) {
    j6_clear_fx_tail(e);
    e->delay_line[0] = 0;
    e->reverb_line_a[0] = 0;
    e->reverb_line_b[0] = 0;
    e->reverb_line_c[0] = 0;
    e->reverb_diffuse[0] = 0;
    e->space_clear_pos = 1;
    return;
  }
  if (e->space_clear_pos >= 16384) return;
  const uint32_t r = e->space_clear_pos;
  e->space_clear_pos = r + 1;
  e->delay_line[r] = 0;
  // Shorter lines drop out as r passes their length; at r = 3000 only the echo line and
  // reverb_line_c are cleared.
  if (r < 1024) {
    e->reverb_line_a[r] = 0;
    e->reverb_line_b[r] = 0;
    e->reverb_line_c[r] = 0;
    if (r < 512) e->reverb_diffuse[r] = 0;
  } else if (r < 2048) {
    e->reverb_line_b[r] = 0;
    e->reverb_line_c[r] = 0;
  } else if (r < 4096) {
    e->reverb_line_c[r] = 0;
  }
}
