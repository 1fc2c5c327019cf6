// Force-included into a second build of filtexact (a fault probe): the
// negative soft-clip table gets one entry below its predecessor, so the
// order check must stop the program before that interval is interpolated.
#pragma once

#include <algorithm>
#include <array>

#include "j6_engine.h"

inline const std::array<uint16_t, 2049> dented_clip_20500 = [] {
  std::array<uint16_t, 2049> table;
  std::copy(std::begin(j6_clip_20500), std::end(j6_clip_20500), table.begin());
  table[1000] = static_cast<uint16_t>(table[999] - 1);
  return table;
}();
#define j6_clip_20500 dented_clip_20500
