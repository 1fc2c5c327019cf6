// Force-included into a second build of filtexact (a fault probe): the
// truncating Q15 product becomes wrong for one gain outside the fixed cases,
// so the random cases must stop the program at its assertion.
#pragma once

#include "fixed_point.h"

constexpr int32_t filter_q15_faulty(int32_t x, uint16_t g) { return j6_filter_q15_exact(x, g) + (g == 12345 ? 1 : 0); }
#define j6_filter_q15_exact filter_q15_faulty
