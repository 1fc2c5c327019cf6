// Truncating division by a small constant through a multiply, the form
// the fast core's vector lanes use (lanes_x86.h); the scalar form here is
// what tests/engine_vector_test.cpp checks against the C++ division.
//
// trunc(x / d) for |x| < 2^24 and 2 <= d <= 256: floor(|x| x ceil(2^32 / d)
// / 2^32) with the sign of x.  The error term |x| x (ceil(2^32 / d) -
// 2^32 / d) / 2^32 stays below 2^-8 <= 1/d, so the floor never reaches the
// next multiple.
#pragma once

#include <cstdint>

#include "fixed_point.h"

inline constexpr uint32_t div_small_magic(uint32_t d) { return static_cast<uint32_t>((0x100000000ull + d - 1) / d); }
inline int32_t div_small(int32_t x, uint32_t d) {
  const uint32_t a = mag32(x);
  const uint32_t q = static_cast<uint32_t>((uint64_t{a} * div_small_magic(d)) >> 32);
  return x < 0 ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}
