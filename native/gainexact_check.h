// The comparisons of gainexact, written over the gain rule under test so
// that a test can hand them a wrong rule and see which case exposes it.
//
// The reference is pcm * gain / 32767 truncated toward zero.  First every
// 16-bit PCM value with each gain of `gainexact_gains`, then one million
// random pairs.
#pragma once

#include <cstdint>
#include <cstdio>

#include "case_run.h"
#include "xorshift32.h"

inline constexpr uint16_t gainexact_gains[] = {0, 1, 2, 127, 255, 256, 511, 1023, 4095, 8191, 16383, 32766, 32767};
inline constexpr uint32_t gainexact_random_cases = 1000000;
inline constexpr uint32_t gainexact_seed = 0x71895A23u;

// |pcm * gain| <= 32768 * 32767, so the product fits in int32.
constexpr int32_t master_gain_reference(int16_t pcm, uint16_t gain) { return pcm * gain / 32767; }

struct gain_case {
  enum part_t { exhaustive, random } part;
  int16_t pcm;
  uint16_t gain;
  int32_t ref, got;
};

using gain_run = case_run<gain_case>;

// Rule: int32 (int16 pcm, uint16 gain).  Stops at the first mismatch.
template <class Rule>
gain_run gainexact_compare(Rule rule) {
  gain_run run;
  const auto agrees = [&](gain_case::part_t part, int16_t pcm, uint16_t gain) {
    ++run.cases;
    const int32_t ref = master_gain_reference(pcm, gain);
    const int32_t got = rule(pcm, gain);
    if (got != ref) run.mismatch = gain_case{part, pcm, gain, ref, got};
    return !run.mismatch;
  };
  for (const uint16_t gain : gainexact_gains)
    for (int32_t pcm = INT16_MIN; pcm <= INT16_MAX; ++pcm)
      if (!agrees(gain_case::exhaustive, static_cast<int16_t>(pcm), gain)) return run;
  uint32_t s = gainexact_seed;
  for (uint32_t i = 0; i < gainexact_random_cases; ++i) {
    const auto pcm = static_cast<int16_t>(xorshift32(s) & 0xFFFFu);
    const auto gain = static_cast<uint16_t>(xorshift32(s) & 0x7FFFu);
    if (!agrees(gain_case::random, pcm, gain)) return run;
  }
  return run;
}

// The program's line for a mismatch of the exhaustive part.
inline void gainexact_print_mismatch(FILE* err, const gain_case& c) {
  std::fprintf(err, "MISMATCH pcm=%d gain=%u ref=%ld got=%ld\n", c.pcm, static_cast<unsigned>(c.gain),
               static_cast<long>(c.ref), static_cast<long>(c.got));
}
