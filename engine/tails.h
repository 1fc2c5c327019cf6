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

// A silent frame's bookkeeping: the first one clears the effect tail, the
// others walk the clearing position through the space lines.
void silent_frame(j6_engine* e);
