// The fixed scenarios the emulated device renders.  The same code runs on
// the device (with a render that tells the emulator when it is inside the
// render call) and on the workstation (to give the hash the device must
// match), so a scenario is written once.
#pragma once

#include <cstdint>

#include "j6_engine.h"

using j6_render_fn = void (*)(j6_engine*, int16_t*, uint32_t);

struct j6_scenario {
  const char* name;
  // The hash of all PCM the scenario renders: `measured` renders the frames
  // whose cost is counted, `unmeasured` those that only bring the engine to
  // where the measurement starts (a workload's warm-up).
  uint64_t (*run)(j6_engine* engine, j6_render_fn measured, j6_render_fn unmeasured);
};

// Scenario 0 is the device's own round of every firmware entry point; the
// rendered scenarios follow from 1.
extern const j6_scenario j6_scenarios[];
extern const uint32_t j6_scenario_count;
