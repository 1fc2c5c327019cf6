// The render workloads whose cost is measured: on the workstation under
// callgrind and the wall clock (tools/render-cost), and on the emulated
// small core.  Each is an engine setup over a caller-owned record plus how
// many frames to render before measuring and how many to measure; the
// caller renders, so the same description serves every variant and every
// machine.  Integer only, no heap, no I/O.
//
// Running one repetition of a workload:
//   setup_workload(e, w);
//   render warm_frames, then `frames` measured, both in calls of `block`.
// A burst workload measures the frames right after keying, so a second
// repetition starts again from setup_workload; a steady one may go on
// rendering from where it stands.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// The sound each workload is set up with.
enum class workload_sound : uint8_t {
  // 12 notes over the three manuals, all 27 drawbars at 8, B3, click,
  // leakage, chorus, full rotor, echo and reverb.
  full_chord,
  // densebench's chord: SAFE, every effect off, every drawbar at 8,
  // leakage 20.
  dense_chord,
  // burstbench's settings: B3 or ROCK with every effect on, drawbar b of
  // bank k at 8 when (k + b) mod 3 is non-zero.
  effects_b3,
  effects_rock,
  // No keys at all: the reset settings.
  idle,
};

struct render_workload {
  const char* name;
  workload_sound sound;
  uint8_t notes;           // keyed by setup_workload
  bool burst;              // measured frames start right after keying
  uint32_t warm_frames;    // rendered after setup, not measured
  uint32_t frames;         // measured frames of one repetition
  uint32_t block;          // frames per render call
};

// Resets the engine and keys the workload's sound.
void setup_workload(j6_engine* e, const render_workload& w);

// The four workloads with targets: chord, dense, burst, idle.
inline constexpr int kMainWorkloads = 4;
extern const render_workload kMainWorkload[kMainWorkloads];

// 3, 6, 9 and 12 notes; B3 and ROCK; steady and burst, in that nesting
// (names like "6-ROCK-steady").
inline constexpr int kGridWorkloads = 16;
extern const render_workload kGridWorkload[kGridWorkloads];

// The workload of either list with this name, or null.
const render_workload* find_workload(const char* name);
