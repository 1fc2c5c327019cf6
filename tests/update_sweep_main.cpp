// update_sweep: the whole power-cut, torn-write and worn-sector sweeps of
// the update run, or one share of them (tools/ota-sweep runs the shares
// side by side and adds up their totals), or the replay of one sequence.
//
// usage: update_sweep SWEEP [--shard I/N] [--seeds N] [--sequences N] [--stride N] [--unit-stride N]
//        update_sweep replay STAGE STEP... final=RUN
// --stride N and --unit-stride N take every N-th case and unit only (the
// slice ctest runs uses them, see update_run_sweep_test.cpp); --seeds N
// (default 256) tear patterns per cut point, --sequences N (default
// 100000) random sequences.
// SWEEP: table, pairs, sequences, nor, worn or all.  Prints one totals line per
// sweep ("SWEEP: sequences=.. cut_points=.. runs=.. reused=.. seeds=..
// failures=.."), then every failure kept, each with the replay command that
// shows it; exit 0 when nothing broke, 1 when something did, 2 on usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "update_sweep.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: update_sweep table|pairs|sequences|nor|worn|all [--shard I/N] [--seeds N] [--sequences N]\n"
               "                    [--stride N] [--unit-stride N]\n"
               "       update_sweep replay STAGE STEP... final=RUN\n");
  return 2;
}

bool number(const char* text, uint32_t* out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (end == text || *end != 0 || v > 0xFFFFFFFFul) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string what = argv[1];
  if (what == "replay") {
    const int rc = sweep_replay(std::vector<std::string>(argv + 2, argv + argc));
    return rc == 2 ? usage() : rc;
  }
  sweep_share share;
  uint32_t seeds = 256, sequences = 100000;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shard" && i + 1 < argc) {
      const std::string v = argv[++i];
      const size_t slash = v.find('/');
      if (slash == std::string::npos || !number(v.substr(0, slash).c_str(), &share.shard) ||
          !number(v.substr(slash + 1).c_str(), &share.shards) || share.shards == 0 || share.shard >= share.shards) {
        return usage();
      }
    } else if (a == "--seeds" && i + 1 < argc) {
      if (!number(argv[++i], &seeds)) return usage();
    } else if (a == "--sequences" && i + 1 < argc) {
      if (!number(argv[++i], &sequences)) return usage();
    } else if (a == "--stride" && i + 1 < argc) {
      if (!number(argv[++i], &share.stride) || share.stride == 0) return usage();
    } else if (a == "--unit-stride" && i + 1 < argc) {
      if (!number(argv[++i], &share.unit_stride) || share.unit_stride == 0) return usage();
    } else {
      return usage();
    }
  }
  const bool all = what == "all";
  if (!all && what != "table" && what != "pairs" && what != "sequences" && what != "nor" && what != "worn") {
    return usage();
  }
  uint64_t failures = 0;
  const auto report = [&failures](const char* name, const sweep_totals& t) {
    std::printf("%s: %s\n", name, t.summary().c_str());
    for (const std::string& l : t.failure_lines) std::printf("  %s\n", l.c_str());
    std::fflush(stdout);
    failures += t.failures;
  };
  if (all || what == "table") {
    sweep_totals t;
    sweep_table(share.unit_stride, share, &t);
    report("table", t);
  }
  if (all || what == "pairs") {
    sweep_totals t;
    sweep_pairs(sweep_all_stages(), sweep_all_runs(), share, &t);
    report("pairs", t);
  }
  if (all || what == "sequences") {
    sweep_totals t;
    sweep_sequences(1, sequences, share, &t);
    report("sequences", t);
  }
  if (all || what == "nor") {
    sweep_totals t;
    sweep_nor(sweep_all_stages(), sweep_all_runs(), seeds, share, &t);
    report("nor", t);
  }
  if (all || what == "worn") {
    sweep_totals t;
    sweep_worn(sweep_all_stages(), sweep_all_runs(), share, &t);
    report("worn", t);
  }
  return failures == 0 ? 0 : 1;
}
