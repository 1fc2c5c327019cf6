// The host programs' random source: a 32-bit xorshift (shifts 13, 17, 5).
// Every draw steps the state first and answers the new state, so the first
// draw from a seed is already one step away from it.
#pragma once

#include <cstdint>

constexpr uint32_t xorshift32(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}
