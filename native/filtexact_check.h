// The two comparisons of filtexact, written over the rule under test so that
// the program runs them on the engine's rules and a test can hand them a
// wrong rule and see which case exposes it.
//
// 1. The truncating Q15 product against a 64-bit reference: 90 fixed cases
//    (every gain of `filtexact_gains` with every input of `filtexact_inputs`)
//    and then 2500000 random ones.
// 2. The soft-clip tables' interpolation: every table must never decrease,
//    and for every interval and fraction the shifted form must equal the
//    offset form.
#pragma once

#include <cstdint>
#include <span>

#include "case_run.h"
#include "xorshift32.h"

// ---- Q15 product -------------------------------------------------------------

inline constexpr uint16_t filtexact_gains[] = {0, 1, 127, 850, 7800, 12500, 17000, 23975, 32767};
inline constexpr int32_t filtexact_inputs[] = {INT32_MIN, INT32_MAX, -32768, -1,      0,
                                               1,         32767,     65535,  1234567, -1234567};
inline constexpr uint64_t filtexact_random_cases = 2500000;
inline constexpr uint32_t filtexact_seed = 0xABCD4321u;

// x * g / 32768 truncated toward zero, from the full 64-bit product.
constexpr int64_t q15_trunc_reference(int32_t x, uint16_t g) {
  const int64_t p = int64_t{x} * g;
  return (p + (p < 0 ? 32767 : 0)) >> 15;
}

struct q15_case {
  int32_t x;
  uint16_t g;
  int64_t want;
};

using q15_run = case_run<q15_case>;

// Rule: int32 (int32 x, uint16 g).  Stops at the first mismatch.
template <class Rule>
q15_run filtexact_q15_cases(Rule rule) {
  q15_run run;
  const auto agrees = [&](int32_t x, uint16_t g) {
    ++run.cases;
    const int64_t want = q15_trunc_reference(x, g);
    if (rule(x, g) != want) run.mismatch = q15_case{x, g, want};
    return !run.mismatch;
  };
  for (const uint16_t g : filtexact_gains)
    for (const int32_t x : filtexact_inputs)
      if (!agrees(x, g)) return run;
  uint32_t s = filtexact_seed;
  for (uint64_t i = 0; i < filtexact_random_cases; ++i) {
    xorshift32(s);
    if (!agrees(static_cast<int32_t>(s), static_cast<uint16_t>((s >> 10) & 0x7FFFu))) return run;
  }
  return run;
}

// ---- soft-clip table interpolation ----------------------------------------------

inline constexpr uint32_t clip_table_entries = 2049;
using clip_table = std::span<const uint16_t, clip_table_entries>;

// The two ways of writing the interpolation between neighbours a <= b at
// fraction f / 512, both unsigned 32-bit.
constexpr uint32_t lut_interp_shifted(uint32_t a, uint32_t b, uint32_t f) { return ((a << 9) + f * (b - a)) >> 9; }
constexpr uint32_t lut_interp_offset(uint32_t a, uint32_t b, uint32_t f) { return a + ((f * (b - a)) >> 9); }

struct lut_fault {
  enum kind_t { decreasing, interpolation } kind;
  uint32_t table;  // position in the list handed in
  uint32_t k;      // interval k .. k + 1
  uint32_t f;      // fraction (interpolation faults only)
  uint32_t a, b;
  uint32_t new_y, old_y;
};

using lut_run = case_run<lut_fault>;  // a case is one interpolation

// NewForm: uint32 (uint32 a, uint32 b, uint32 f), compared with the offset
// form.  An interval is checked for order before any of its fractions.
template <class NewForm = decltype(&lut_interp_shifted)>
lut_run filtexact_lut_cases(std::span<const clip_table> tables, NewForm new_form = &lut_interp_shifted) {
  lut_run run;
  for (uint32_t t = 0; t < tables.size(); ++t) {
    const clip_table table = tables[t];
    for (uint32_t k = 0; k + 1 < clip_table_entries; ++k) {
      const uint32_t a = table[k], b = table[k + 1];
      if (!(b >= a)) {
        run.mismatch = lut_fault{lut_fault::decreasing, t, k, 0, a, b, 0, 0};
        return run;
      }
      for (uint32_t f = 0; f < 512; ++f) {
        ++run.cases;
        const uint32_t new_y = new_form(a, b, f), old_y = lut_interp_offset(a, b, f);
        if (new_y != old_y) {
          run.mismatch = lut_fault{lut_fault::interpolation, t, k, f, a, b, new_y, old_y};
          return run;
        }
      }
    }
  }
  return run;
}
