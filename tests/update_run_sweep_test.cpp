// A slice of the power-cut sweeps (update_sweep.h) in every test run:
// every rig stage, a thin draw of generated stages and every run kind of
// each sweep, with strides over their cut points, tear seeds and
// worn-sector cuts, and a slice of the class table.  tools/ota-sweep runs
// them whole; a failure here names the `update_sweep replay` command that
// shows it run by run.
#include <gtest/gtest.h>

#include "update_sweep.h"

namespace {

sweep_share slice(uint32_t unit_stride, uint32_t stride) {
  sweep_share s;
  s.unit_stride = unit_stride;
  s.stride = stride;
  return s;
}

void expect_clean(const char* name, const sweep_totals& t) {
  std::printf("%s: %s\n", name, t.summary().c_str());
  EXPECT_GT(t.sequences, 0u) << name;
  EXPECT_EQ(t.failures, 0u) << name;
  for (const std::string& l : t.failure_lines) ADD_FAILURE() << name << ": " << l;
}

// The rig's stages and every 157th class combination of the generator.
std::vector<sweep_start> slice_stages() {
  std::vector<sweep_start> v = sweep_rig_stages();
  const std::vector<sweep_start> g = sweep_generated_stages(157);
  v.insert(v.end(), g.begin(), g.end());
  return v;
}

}  // namespace

// Every 13th class combination, each run of every kind, then the clean run.
TEST(UpdateSweepSlice, NoGeneratedStageIsLockedOrTakenFromItsOwner) {
  sweep_totals t;
  sweep_table(13, slice(1, 1), &t);
  expect_clean("table", t);
}

// Run 1 cut at a cut point, the recovery run 2 cut at one of its own, the
// clean run 3 updates.
TEST(UpdateSweepSlice, CutsDuringRecoveryLeaveAnUpdatableDevice) {
  sweep_totals t;
  sweep_pairs(slice_stages(), sweep_all_runs(), slice(53, 17), &t);
  expect_clean("pairs", t);
}

TEST(UpdateSweepSlice, RandomSequencesOfUpToFiveCutRuns) {
  sweep_totals t;
  sweep_sequences(1, 40, slice(1, 1), &t);
  expect_clean("sequences", t);
}

TEST(UpdateSweepSlice, NorTornWritesAreNeitherTrustedNorBlocking) {
  sweep_totals t;
  sweep_nor(slice_stages(), sweep_all_runs(), 3, slice(7, 1), &t);
  expect_clean("nor", t);
}

TEST(UpdateSweepSlice, AWornSectorRefusesEveryRunUntilItWorksAgain) {
  sweep_totals t;
  sweep_worn(slice_stages(), sweep_all_runs(), slice(4, 13), &t);
  expect_clean("worn", t);
}
