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

// The upper manual's 1' bar is silent while the percussion is on, in every
// summing mode and for the headroom.
inline bool bar_muted(const j6_engine* e, uint8_t manual, uint32_t bar) {
  return manual == 0 && bar == 8 && e->percussion_on != 0;
}

// Whether the bar sounds in the per-voice sum: drawbar out and not muted.
bool bar_listed(const j6_engine* e, uint8_t manual, uint32_t bar);

// The 27 bar gains of the voice sum, drawbar_gain >> 8.
void bar_gains(const j6_engine* e, uint16_t* gain);

// ---- steady-chord mode ------------------------------------------------------

struct steady_block {
  bool direct;    // wheels advanced in place, frame by frame
  bool deferred;  // stamps written once after the block
};

// The mode's conditions at block start.
bool steady_chord_eligible(const j6_engine* e);
// How the per-wheel weights are gathered; every form gives the same weights.
enum class weight_form : uint8_t {
  per_voice,     // each voice's bars, skipping the upper 1' bar while the percussion is on
  bank_table,    // through a 3 x 9 table of pull_q8 values, upper 1' zeroed while the percussion is on
};

// Builds wheel_drive, wheel_leak and wheel_list and brings the listed wheels to the clock.
steady_block steady_setup(j6_engine* e, uint32_t frames, weight_form form);
// The organ sum of one frame; the frame always counts as sounding.
int32_t steady_frame(j6_engine* e, const steady_block* s);
// Deferred stamps and the voices' ages after the last frame.
void steady_finish(j6_engine* e, const steady_block* s, uint32_t frames);

// ---- per-voice mode -------------------------------------------------------------

// One voice's bars that sound, ascending, with their contact delays.
struct bar_list {
  uint8_t count;
  uint8_t bar[J6_BARS];
  uint8_t delay[J6_BARS];  // at most 156 samples
};

void bar_list_build(const j6_engine* e, const j6_voice& v, bar_list* list);

// Steps voice v's envelope and, unless it ends, adds it to *total.  Wheel
// samples come from wheel_value when `shared` (the block evaluated its
// wheel set first), else through shared_wheel_sample.  `gain` is the bar
// gain table of 27 entries (drawbar_gain >> 8).  Returns whether it sounded.
bool voice_frame(j6_engine* e, j6_voice& v, const bar_list& list, const uint16_t* gain, bool shared,
                 int32_t* total);

// Straightforward form: bar lists, contact delays and bar gains are worked
// out in the frame for every voice.
bool voice_sum_frame_plain(j6_engine* e, int32_t* total);

// ---- per-block voice lists and shared-wheel mode ----------------------------------

struct voice_block {
  uint8_t count;
  uint8_t index[J6_VOICES];  // voices active at block start, ascending
  bar_list bars[J6_VOICES];
  uint16_t gain[J6_BANKS * J6_BARS];  // bar_gains, refreshed after each ramp step
  bool shared;
  uint8_t wheel_count;
  uint8_t wheel[J6_WHEELS];  // the shared wheel set, first-seen order
};

void voice_block_setup(const j6_engine* e, voice_block* b, uint32_t frames);
bool voice_sum_frame_listed(j6_engine* e, const voice_block* b, int32_t* total);
