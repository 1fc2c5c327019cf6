// The comparison of rampexact, written over the ramp under test so that a
// test can hand it a wrong ramp and read the report it causes.
//
// 250000 rounds of three draws: current and target below 2000000 and a
// divisor 1..240000.  The reference takes every step through the ceiling
// formula, so rounds whose divisor covers the gap check the ramp's fast path.
#pragma once

#include <cstdint>
#include <cstdio>

#include "xorshift32.h"

inline constexpr uint32_t rampexact_seed = 2091036946u;
inline constexpr uint32_t rampexact_rounds = 250000;

// One step of ceil(gap / divisor) toward the target, never past it.
constexpr uint32_t ramp_reference(uint32_t current, uint32_t target, uint32_t divisor) {
  if (current == target) return current;
  if (current < target) {
    const uint32_t step = (target - current + divisor - 1) / divisor;
    return target - current < step ? target : current + step;
  }
  const uint32_t step = (current - target + divisor - 1) / divisor;
  return current - target < step ? target : current - step;
}

struct rampexact_result {
  bool exact;
  uint32_t a, e, l;  // current, target, divisor of the first difference
  uint32_t want, got;
};

// Ramp: uint32 (uint32 current, uint32 target, uint32 divisor).  Stops at
// the first difference.
template <class Ramp>
rampexact_result rampexact_compare(Ramp ramp) {
  uint32_t s = rampexact_seed;
  for (uint32_t round = 0; round < rampexact_rounds; ++round) {
    const uint32_t a = xorshift32(s) % 2000000u;
    const uint32_t e = xorshift32(s) % 2000000u;
    const uint32_t l = xorshift32(s) % 240000u + 1u;
    const uint32_t want = ramp_reference(a, e, l);
    const uint32_t got = ramp(a, e, l);
    if (got != want) return {false, a, e, l, want, got};
  }
  return {true, 0, 0, 0, 0, 0};
}

// Prints the program's line for `result` (a difference on `err`, success on
// `out`); answers the exit status.
inline int rampexact_report(FILE* out, FILE* err, const rampexact_result& result) {
  if (!result.exact) {
    std::fprintf(err, "ramp difference %u %u %u: %u != %u\n", result.a, result.e, result.l, result.want, result.got);
    return 1;
  }
  std::fprintf(out, "J6 V3.0: %u exact ramp comparisons and signed abs boundaries PASS\n", rampexact_rounds);
  return 0;
}
