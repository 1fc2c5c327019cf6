#include "scenarios.h"

#include "block_schedule.h"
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

// Live play on the instrument's block schedule: the keys and knobs of
// tests/plugin/device_blocks.txt at their frames, each taking effect at
// the next block start, rendered in blocks of J6_BLOCK_FRAMES.  The hash is
// FNV-1a 64 over the PCM's bytes, the one `j6play --blocks 64` prints for
// that score.
struct block_event {
  uint32_t frame;
  uint8_t op;  // 0 note on (note, manual, velocity, tag); 1 tagged off (tag); 2 drawbar (bank, bar, pos); 3 percussion off
  uint8_t a, b, c, d;
};
constexpr block_event kBlockEvents[] = {
    {0, 0, 60, 0, 100, 1},  {0, 0, 64, 0, 100, 2},  {37, 2, 0, 4, 6, 0},   {300, 0, 48, 1, 90, 3},
    {1000, 1, 2, 0, 0, 0},  {1001, 2, 1, 3, 2, 0},  {2500, 3, 0, 0, 0, 0}, {2501, 0, 72, 0, 127, 4},
    {3000, 1, 1, 0, 0, 0},  {3000, 1, 3, 0, 0, 0},  {3071, 1, 4, 0, 0, 0},
};
constexpr uint32_t kBlockFrames = 6000;

uint64_t blocks_run(j6_engine* engine, j6_render_fn measured, j6_render_fn) {
  static int16_t pcm[2 * J6_BLOCK_FRAMES];
  j6_reset(engine);
  uint64_t h = kFnv64Basis;
  uint32_t next = 0;
  for (uint32_t start = 0; start < kBlockFrames; start += J6_BLOCK_FRAMES) {
    for (; next < sizeof kBlockEvents / sizeof kBlockEvents[0] && block_start_for(kBlockEvents[next].frame) <= start;
         ++next) {
      const block_event& ev = kBlockEvents[next];
      switch (ev.op) {
        case 0: j6_note_on_tagged(engine, ev.a, ev.b, ev.c, ev.d); break;
        case 1: j6_note_off_tagged(engine, ev.a); break;
        case 2: j6_drawbar(engine, ev.a, ev.b, ev.c); break;
        default: engine->percussion_on = 0; break;
      }
    }
    measured(engine, pcm, J6_BLOCK_FRAMES);
    const uint32_t keep = kBlockFrames - start < J6_BLOCK_FRAMES ? kBlockFrames - start : J6_BLOCK_FRAMES;
    h = fnv1a64(h, pcm, 4 * keep);
  }
  return h;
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
    {"blocks", blocks_run},
};
const uint32_t j6_scenario_count = sizeof j6_scenarios / sizeof j6_scenarios[0];
