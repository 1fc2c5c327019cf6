// gainexact: checks the shift-only master gain against truncating division
// by 32767, exhaustively for thirteen gains and then on random pairs.
#include "host_checks.h"

#include <cstdio>

#include "fixed_point.h"
#include "gainexact_check.h"

int main() {
  const gain_run run = gainexact_compare([](int16_t pcm, uint16_t gain) { return j6_master_gain_exact(pcm, gain); });
  if (run.mismatch && run.mismatch->part == gain_case::exhaustive) {
    gainexact_print_mismatch(stderr, *run.mismatch);
    return 1;
  }
  if (run.mismatch) {
    const int16_t pcm = run.mismatch->pcm;
    const uint16_t gain = run.mismatch->gain;
    const int32_t ref = run.mismatch->ref;
    assert(ref==j6_master_gain_exact(pcm,gain));
  }
  std::printf("PASS: %llu exact signed PCM/gain equivalence cases, all output integers match\n",
              static_cast<unsigned long long>(run.cases));
  return 0;
}
