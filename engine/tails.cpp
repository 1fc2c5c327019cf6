#include "tails.h"

#include <cstring>

#include "render_chain.h"
#include "summing.h"

bool silent_shortcut(j6_engine* e, int16_t* out, uint32_t frames) {
  if (frames < 1 || frames > 4096) return false;
  if (static_cast<uint64_t>(e->clock) + frames > 0xFFFFFFFFull) return false;
  if (e->percussion_env != 0 || e->sounding != 0 || e->tail_hold != 0 || e->out_fade != 0) return false;
  if (e->tail_clean == 0 || e->space_clear_pos < 16384) return false;
  for (const j6_voice& v : e->voice)
    if (v.active) return false;

  saw_blend_move(e, 128u * frames);
  e->clock += frames;
  for (uint32_t i = 0; i < (frames + 15) / 16; ++i) drawbar_ramp_step(e);
  std::memset(out, 0, frames * 2 * sizeof *out);
  return true;
}

namespace {

// Slow DC tracker: follows the sum by 1/512 per frame; outside sound it
// snaps to 0 once within +-511.
int32_t dc_follow(int32_t dc, int32_t t, bool snap) {
  int32_t u = dc + (t - dc) / 512;
  if (snap && u >= -511 && u <= 511) u = 0;
  return u;
}

}  // namespace

frame_decision tail_decide(j6_engine* e, bool sound, int32_t total) {
  if (sound) {
    e->tail_clean = 0;
    e->sounding = 1;
    e->tail_hold = 0;
    e->out_fade = static_cast<uint16_t>(e->out_fade + 512u < 0x7FFFu ? e->out_fade + 512u : 0x7FFFu);
    return {frame_kind::sound, total, dc_follow(e->dc_track, total, false)};
  }
  bool hold = false;
  if (e->sounding == 1) {
    e->sounding = 0;
    if (e->reverb_type != 0 && e->reverb_mix != 0) {
      e->tail_hold = e->reverb_decay * 1323u + 44099u;
      hold = true;
    } else if (e->delay_mix != 0) {
      e->tail_hold = 44099;
      hold = true;
    } else {
      e->tail_hold = 0;
    }
  } else if (e->tail_hold != 0) {
    e->tail_hold -= 1;
    hold = true;
  }
  if (hold) return {frame_kind::hold, 0, dc_follow(e->dc_track, 0, true)};
  if (e->out_fade > 512) {
    e->out_fade = static_cast<uint16_t>(e->out_fade - 512);
    return {frame_kind::fade, total, dc_follow(e->dc_track, total, true)};
  }
  e->out_fade = 0;
  return {frame_kind::silent, 0, 0};
}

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
