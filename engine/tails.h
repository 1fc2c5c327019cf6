// Effect tails, output fade and silence.
//
// After the last sound the echo and reverb ring out for a hold time, then
// the output fades out over at most 64 frames, and then each silent frame
// clears one entry of the space delay lines, so that the lines are clean
// 16384 frames later without a burst of work.  Once everything is clean the
// silent shortcut answers whole blocks with zeros.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// Silent shortcut: when it applies, advances the engine exactly as rendering
// the block frame by frame would, writes zeros and returns true.
bool silent_shortcut(j6_engine* e, int16_t* out, uint32_t frames);

// Whether the silent shortcut answers a block of `frames` frames.
bool silent_shortcut_applies(const j6_engine* e, uint32_t frames);

enum class frame_kind : uint8_t { sound, hold, fade, silent };

// What this frame is, given whether anything sounded.  For every kind but
// `silent` also yields the organ sum T for the conditioning and the new DC
// tracker value u.
struct frame_decision {
  frame_kind kind;
  int32_t t;
  int32_t u;
};
frame_decision tail_decide(j6_engine* e, bool sound, int32_t total);

// Slow DC tracker: follows the sum by 1/512 per frame; outside sound it
// snaps to 0 once within +-511.
inline int32_t dc_follow(int32_t dc, int32_t t, bool snap) {
  int32_t u = dc + (t - dc) / 512;
  if (snap && u >= -511 && u <= 511) u = 0;
  return u;
}

// tail_decide, inline for the render loops.
inline frame_decision tail_step(j6_engine* e, bool sound, int32_t total) {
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

// A silent frame's bookkeeping: the first one clears the effect tail, the
// others walk the clearing position through the space lines.
void silent_frame(j6_engine* e);
