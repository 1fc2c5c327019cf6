// Voice and wheel summing: the organ sum `total` of one frame.
//
// Scaling and overflow: wheel samples are within +-35798, bar gains at most
// 256 (drawbar_gain >> 8), so the per-voice bar sum U stays below 2^24 and
// U / 4096 below 37000; click and leakage add at most about 16000.  The
// envelope product U * level is below 2^31 and is taken in 64 bits only to
// keep it defined for any input.  The steady-chord sum T is accumulated in
// 64 bits for the same reason; both give the 32-bit results for every
// reachable value.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// One drawbar ramp step for all 27 bars (frames 0, 16, 32, ... of a call).
void drawbar_ramp_step(j6_engine* e);

// Contact delay in samples of bar b of a voice keyed on `note`.
uint32_t contact_delay(uint8_t click, uint8_t note, uint32_t bar);

// Whether the bar sounds in the per-voice sum: drawbar out, and not the
// upper 1' bar while the percussion is on.
bool bar_listed(const j6_engine* e, uint8_t manual, uint32_t bar);

// ---- steady-chord mode ------------------------------------------------------

struct steady_block {
  bool direct;    // wheels advanced in place, frame by frame
  bool deferred;  // stamps written once after the block
};

// The mode's conditions at block start.
bool steady_chord_eligible(const j6_engine* e);
// Builds wheel_drive, wheel_leak and wheel_list and brings the listed wheels to the clock.
steady_block steady_setup(j6_engine* e, uint32_t frames);
// The organ sum of one frame; the frame always counts as sounding.
int32_t steady_frame(j6_engine* e, const steady_block* s);
// Deferred stamps and the voices' ages after the last frame.
void steady_finish(j6_engine* e, const steady_block* s, uint32_t frames);

// ---- per-voice mode, straightforward form ------------------------------------

// Adds every active voice to *total; returns whether any voice sounded.
// Bar lists, contact delays and bar gains are worked out in the frame.
bool voice_sum_frame_plain(j6_engine* e, int32_t* total);
