#include "scenarios.h"

#include "fnv.h"
#include "legacy_scenario.h"
#include "pcmgold_scenario.h"
#include "workloads.h"

namespace {

uint64_t legacy_run(j6_engine* engine, j6_render_fn measured, j6_render_fn) {
  return legacy_scenario_hash(engine, measured);
}

template <int mode, int safe>
uint64_t pcmgold_run(j6_engine* engine, j6_render_fn measured, j6_render_fn) {
  return pcmgold_run_hash(engine, mode, safe, measured);
}

// Renders `frames` in calls of the workload's block (of at most
// kMaxBlock frames: the workloads use 256), folding every sample into the
// hash.
constexpr uint32_t kMaxBlock = 256;

uint64_t render_frames(j6_engine* e, j6_render_fn render, uint32_t frames, uint32_t block, uint64_t h) {
  static int16_t pcm[2 * kMaxBlock];
  if (block > kMaxBlock) block = kMaxBlock;
  while (frames > 0) {
    const uint32_t n = frames < block ? frames : block;
    render(e, pcm, n);
    h = fnv1a64_units16(h, pcm, 2 * n);
    frames -= n;
  }
  return h;
}

// One repetition of a main workload: its warm-up unmeasured, then its
// measured frames.
template <int index>
uint64_t workload_run(j6_engine* engine, j6_render_fn measured, j6_render_fn unmeasured) {
  const render_workload& w = kMainWorkload[index];
  setup_workload(engine, w);
  const uint64_t h = render_frames(engine, unmeasured, w.warm_frames, w.block, kPcm16Start);
  return render_frames(engine, measured, w.frames, w.block, h);
}

}  // namespace

const j6_scenario j6_scenarios[] = {
    {"entry-points", nullptr},
    {"legacyhash", legacy_run},
    {"pcmgold-mode0-safe0", pcmgold_run<0, 0>},
    {"pcmgold-mode0-safe1", pcmgold_run<0, 1>},
    {"pcmgold-mode1-safe0", pcmgold_run<1, 0>},
    {"pcmgold-mode1-safe1", pcmgold_run<1, 1>},
    {"chord", workload_run<0>},
    {"dense", workload_run<1>},
    {"burst", workload_run<2>},
    {"idle", workload_run<3>},
};
const uint32_t j6_scenario_count = sizeof j6_scenarios / sizeof j6_scenarios[0];
