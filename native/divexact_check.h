// The comparisons of divexact, written over the two rules under test (the
// reciprocal division of the reverb damping and the asymmetric sag step) so
// that a test can hand them a wrong rule and read the report it causes.
//
// 250000 rounds of four draws each: a sample value and a divisor 2..9 for
// the division, then two levels 0..16000 whose difference feeds the sag step.
#pragma once

#include <cstdint>
#include <cstdio>

#include "xorshift32.h"

inline constexpr uint32_t divexact_seed = 0x1FAC379Bu;
inline constexpr uint32_t divexact_rounds = 250000;

struct divexact_result {
  enum kind_t { exact, reverb_mismatch, sag_mismatch } kind;
  int32_t v;  // reverb: the sample value; sag: the level difference
  int32_t d;  // reverb: the divisor
};

// Div: int32 (int32 x, int32 d, uint32 r = 65536 / d).  Sag: int32 (int32 d).
// Stops at the first mismatch.
template <class Div, class Sag>
divexact_result divexact_compare(Div div, Sag sag) {
  uint32_t s = divexact_seed;
  for (uint32_t round = 0; round < divexact_rounds; ++round) {
    const int32_t v = static_cast<int32_t>(xorshift32(s) & 0xFFFFu) - 32768;
    const int32_t d = static_cast<int32_t>(xorshift32(s) & 7u) + 2;
    const uint32_t r = 65536u / static_cast<uint32_t>(d);
    if (div(v, d, r) != v / d) return {divexact_result::reverb_mismatch, v, d};

    const uint32_t a = xorshift32(s) % 16001u;
    const uint32_t b = xorshift32(s) % 16001u;
    const int32_t g = static_cast<int32_t>(a) - static_cast<int32_t>(b);
    const int32_t want = a > b ? g / 128 : g / 4096;
    if (sag(g) != want) return {divexact_result::sag_mismatch, g, 0};
  }
  return {divexact_result::exact, 0, 0};
}

// Prints the program's line for `result` on `out`; answers the exit status.
inline int divexact_report(FILE* out, const divexact_result& result) {
  switch (result.kind) {
    case divexact_result::reverb_mismatch:
      std::fprintf(out, "reverb mismatch at %d, %d\n", result.v, result.d);
      return 1;
    case divexact_result::sag_mismatch:
      std::fprintf(out, "sag mismatch\n");
      return 2;
    case divexact_result::exact:
      break;
  }
  std::fprintf(out, "%u signed reverb/sag comparisons: EXACT\n", divexact_rounds);
  return 0;
}
