#include "scenarios.h"

#include "legacy_scenario.h"
#include "pcmgold_scenario.h"

namespace {

template <int mode, int safe>
uint64_t pcmgold_run(j6_engine* engine, j6_render_fn render) {
  return pcmgold_run_hash(engine, mode, safe, render);
}

}  // namespace

const j6_scenario j6_scenarios[] = {
    {"entry-points", nullptr},
    {"legacyhash", legacy_scenario_hash},
    {"pcmgold-mode0-safe0", pcmgold_run<0, 0>},
    {"pcmgold-mode0-safe1", pcmgold_run<0, 1>},
    {"pcmgold-mode1-safe0", pcmgold_run<1, 0>},
    {"pcmgold-mode1-safe1", pcmgold_run<1, 1>},
};
const uint32_t j6_scenario_count = sizeof j6_scenarios / sizeof j6_scenarios[0];
