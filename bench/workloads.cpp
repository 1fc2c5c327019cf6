/*
 * Turns a workload description into a keyed engine record and holds the two tables of descriptions
 * that the benchmark drivers walk or search by name. Rendering is left to the caller: it takes an
 * entry, calls setup_workload on its own record, then renders the warm-up and the measured frames
 * from the entry's numbers. The tables are constant, so the changing state stays in the caller's
 * j6_engine.
 */
#include "workloads.h"

#include <cstring>

#include "bench_sounds.h"

namespace {

// A held chord is measured once its drawbar ramps have settled, the
// percussion has decayed (about 19000 frames) and steady-chord summing can
// be taken; the idle engine once its 16384-frame clearing walk is done.
constexpr uint32_t kSteadyWarm = 24576;
constexpr uint32_t kIdleWarm = 16384;
constexpr uint32_t kSteadyFrames = 32768;
// burstbench's burst: four blocks of 256 right after keying.
constexpr uint32_t kBurstFrames = 1024;
// Divides each frame count above exactly, so no render call comes out short: 24576 is 96 blocks,
// 16384 is 64, 32768 is 128 and a burst is 4.
constexpr uint32_t kBlock = 256;

}  // namespace

// There is no default case: a new workload_sound needs its own case here, or the record is left as
// the caller passed it.
void setup_workload(j6_engine* e, const render_workload& w) {
  switch (w.sound) {
    case workload_sound::full_chord:
      j6_reset(e);
      bench_all_effects(e, false);
      bench_all_drawbars(e, 8);
      bench_key_chord(e, 48, w.notes);
      break;
    case workload_sound::dense_chord: bench_dense_chord(e, 20, w.notes); break;
    case workload_sound::effects_b3: bench_effects_chord(e, false, w.notes); break;
    case workload_sound::effects_rock: bench_effects_chord(e, true, w.notes); break;
    case workload_sound::idle: j6_reset(e); break;
  }
}

// A burst entry has no warm-up, because rendering even one block first would move the measurement
// away from the key-on.
const render_workload kMainWorkload[kMainWorkloads] = {
    {"chord", workload_sound::full_chord, 12, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"dense", workload_sound::dense_chord, 12, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"burst", workload_sound::effects_rock, 12, true, 0, kBurstFrames, kBlock},
    {"idle", workload_sound::idle, 0, false, kIdleWarm, kSteadyFrames, kBlock},
};

const render_workload kGridWorkload[kGridWorkloads] = {
    {"3-B3-steady", workload_sound::effects_b3, 3, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"3-B3-burst", workload_sound::effects_b3, 3, true, 0, kBurstFrames, kBlock},
    {"3-ROCK-steady", workload_sound::effects_rock, 3, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"3-ROCK-burst", workload_sound::effects_rock, 3, true, 0, kBurstFrames, kBlock},
    {"6-B3-steady", workload_sound::effects_b3, 6, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"6-B3-burst", workload_sound::effects_b3, 6, true, 0, kBurstFrames, kBlock},
    {"6-ROCK-steady", workload_sound::effects_rock, 6, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"6-ROCK-burst", workload_sound::effects_rock, 6, true, 0, kBurstFrames, kBlock},
    {"9-B3-steady", workload_sound::effects_b3, 9, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"9-B3-burst", workload_sound::effects_b3, 9, true, 0, kBurstFrames, kBlock},
    {"9-ROCK-steady", workload_sound::effects_rock, 9, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"9-ROCK-burst", workload_sound::effects_rock, 9, true, 0, kBurstFrames, kBlock},
    {"12-B3-steady", workload_sound::effects_b3, 12, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"12-B3-burst", workload_sound::effects_b3, 12, true, 0, kBurstFrames, kBlock},
    {"12-ROCK-steady", workload_sound::effects_rock, 12, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"12-ROCK-burst", workload_sound::effects_rock, 12, true, 0, kBurstFrames, kBlock},
};

// Exact, case-sensitive match; name must not be null. The result points into the constant tables,
// so it stays valid and is not to be freed. "6-ROCK-steady" gives kGridWorkload[6].
const render_workload* find_workload(const char* name) {
  for (const render_workload& w : kMainWorkload)
    if (std::strcmp(w.name, name) == 0) return &w;
  for (const render_workload& w : kGridWorkload)
    if (std::strcmp(w.name, name) == 0) return &w;
  return nullptr;
}
