// The drivers' LCG: a draw steps first and uses the new value.
#pragma once

#include <cstdint>

struct lcg {
  uint32_t x;
  uint32_t next() { return x = x * 1664525u + 1013904223u; }
  // a drawbar position: the draw modulo 9, unsigned
  uint8_t position() { return static_cast<uint8_t>(next() % 9u); }
};
