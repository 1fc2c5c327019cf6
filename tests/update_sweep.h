// Power cuts on power cuts: sweeps of consecutive update runs on the
// emulated platform, each run cut at one of its flash operations, followed
// by a clean run that must update the device.  Free of GoogleTest: the
// slice that ctest runs (update_run_sweep_test.cpp) and the whole sweep
// (update_sweep_main.cpp, tools/ota-sweep) call the same functions.
//
// After every run, cut or not:
//   - the boot region is as it was and no flash rule was broken;
//   - the result is 0 or one of the run's defined negative codes, and only
//     a run that returned 0 counted a commit;
//   - a stage that reads as committed (valid stage header and valid commit
//     record) holds a whole loader: the one this run staged and read back,
//     or exactly what was committed before the run.
// After the last cut run, a clean run must update the device (commit the
// loader of its container whole, under our tag), except from a stage that
// belongs to someone else (one the first clean run refuses, such as the
// broken-record stale stage), which every run must refuse with -15
// without a single flash operation.
//
// Runs are deterministic in (container, stage, host switch, cut, wear): a
// run from a stage image already met with the same settings is not run
// again, its checked outcome is reused (counted in `reused`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ota_emu.h"
#include "update_run_stage.h"
#include "update_stage_gen.h"

// The four kinds of run: a plain update (built-in loader), one that stages
// the container's own loader, one the host refuses so that it rolls back,
// and a plain one on a flash whose erases fail once two have succeeded.
enum class sweep_run { plain, incoming, no_success, erase_fail };
const char* sweep_run_name(sweep_run r);

// A starting stage: one of the rig's kinds, or one drawn by the stage
// generator.  Generated starts are swept more thinly (their recovery cuts,
// tear seeds and worn-sector cuts every J6_SWEEP_GENERATED_STRIDE-th), as
// there are many of them.
struct sweep_start {
  rig_stage_kind kind = rig_stage_kind::blank;
  bool generated = false;
  gen_stage gen;
};
inline constexpr uint32_t J6_SWEEP_GENERATED_STRIDE = 16;
std::string sweep_start_name(const sweep_start& s);

struct sweep_totals {
  uint64_t sequences = 0;   // sequences ended by their final clean run (or refusal)
  uint64_t cut_points = 0;  // cuts made, one per cut run
  uint64_t runs = 0;        // update runs executed
  uint64_t reused = 0;      // runs whose outcome was known from an identical earlier run
  uint64_t seeds = 0;       // seeds drawn: tear patterns and random sequences
  uint64_t failures = 0;
  std::vector<std::string> failure_lines;  // the first few, each naming what replays it
  void add(const sweep_totals& o);
  void fail(const std::string& line);
  std::string summary() const;
};

// Which share of a sweep this process takes.  A sweep is a list of units
// (a cut point of the first run; a worn sector and wear), each with a list
// of cases (a cut point of the recovery run; a tear seed; a cut of the
// worn run).  Of the units, every `unit_stride`-th, and of those the ones
// whose number is `shard` modulo `shards`; of each unit's cases, every
// `stride`-th, at an offset that moves from unit to unit so that a slice
// still meets every cut kind.  1, 0, 1, 1 is the whole sweep.
struct sweep_share {
  uint32_t shard = 0;
  uint32_t shards = 1;
  uint32_t stride = 1;
  uint32_t unit_stride = 1;
};

// Every rig stage kind; generated stages, every `stride`-th class
// combination (each with a seed of its own); both; every run kind.
std::vector<sweep_start> sweep_rig_stages();
std::vector<sweep_start> sweep_generated_stages(uint32_t stride);
std::vector<sweep_start> sweep_all_stages();
std::vector<sweep_run> sweep_all_runs();

// The class table: every class combination of the stage generator, each
// run once of every kind without a fault, then the clean run: a stage the
// clean run refuses must be refused untouched by every kind, any other
// updated by the clean run whatever the first run did to it.
void sweep_table(uint32_t stride, sweep_share share, sweep_totals* t);

// Pairs: every cut point and kind (before, after, torn, torn-tail, a NOR
// tear) of run 1, then the clean run; and after each such cut every cut
// point and kind of the recovery run 2 (the same container, the host
// willing), then the clean run 3.
void sweep_pairs(const std::vector<sweep_start>& stages, const std::vector<sweep_run>& runs, sweep_share share,
                 sweep_totals* t);

// Random sequences: for each seed, up to five consecutive runs of random
// kinds, each cut at a random operation with a random kind (the NOR tear
// included), from a random starting stage (a rig kind or, every other
// seed, a generated one); then the clean run.
void sweep_sequences(uint32_t first_seed, uint32_t count, sweep_share share, sweep_totals* t);

// NOR tears: every operation of the run, torn with `seeds` tear patterns
// each, then the clean run.
void sweep_nor(const std::vector<sweep_start>& stages, const std::vector<sweep_run>& runs, uint32_t seeds,
               sweep_share share, sweep_totals* t);

// A worn sector: for each stage sector and each wear (erase, program), the
// run alone and the run cut at every one of its operations (failure exit
// included) with every kind, the sector still worn; every such run must
// refuse with a defined negative code, commit nothing and leave nothing
// committed over a loader that is not whole; a second run on the still
// worn sector likewise; once the sector works again the clean run updates.
void sweep_worn(const std::vector<sweep_start>& stages, const std::vector<sweep_run>& runs, sweep_share share,
                sweep_totals* t);

// Replays one sequence as printed in a failure line (STAGE STEP... final=RUN,
// a step being RUN/CUT_AT/CUT/SEED/WEAR/SECTOR), printing each run's result,
// its flash operations and the stage it left.  0, or 2 when the words do
// not describe a sequence.
int sweep_replay(const std::vector<std::string>& words);
