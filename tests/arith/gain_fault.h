// Force-included into a second build of gainexact (the fault probe): the
// master gain becomes wrong for one gain that the exhaustive table lacks, so
// only the random part, and with it the program's assertion, can catch it.
#pragma once

#include "fixed_point.h"

constexpr int32_t master_gain_faulty(int16_t pcm, uint16_t gain) {
  return j6_master_gain_exact(pcm, gain) + (gain == 12345 ? 1 : 0);
}
#define j6_master_gain_exact master_gain_faulty
