// Percussion: one decaying envelope for the whole upper manual, sounding the
// 4' (second harmonic) or 2 2/3' (third) wheel of every held upper voice.
//
// Scaling: the wheel sum P is at most 12 * 35798 in magnitude; P * env is
// taken in 64 bits and divided by 260000 with truncation toward zero.
#pragma once

#include <cstdint>

#include "j6_engine.h"

struct percussion_block {
  uint8_t wheel[J6_VOICES];  // one entry per held upper voice, repeats allowed
  uint8_t count;
};

// The block's wheel list; empty unless the percussion is on and sounding.
void percussion_setup(const j6_engine* e, percussion_block* p);

// Straightforward decay step: env - ceil(env / 10000), at least 0.
constexpr uint32_t percussion_decay_plain(uint32_t v) {
  const uint32_t step = (v + 9999u) / 10000u;
  return v > step ? v - step : 0;
}

// The same decay as fixed steps of 4, 3, 2, 1 above 30000, 20000, 10000 and 0
// (envelopes only start at 0x7FFF; above it the plain form is kept).
constexpr uint32_t percussion_decay_stepped(uint32_t v) {
  if (v > 0x7FFFu) return percussion_decay_plain(v);
  const uint32_t step = v > 30000u ? 4u : v > 20000u ? 3u : v > 10000u ? 2u : 1u;
  return v > step ? v - step : 0;
}

enum class decay_form : uint8_t { plain, stepped };

// The percussion's share of the organ sum, trunc(sum * env / 260000), for a
// wheel sum of at most 12 wheels (|sum| < 2^19) and an envelope of at most
// 0x7FFF, in 32-bit arithmetic: the product is floored by 32 in two exact
// partial products (|sum| * (env >> 5) < 2^29, |sum| * (env & 31) < 2^24),
// then divided by 8125 (260000 = 32 * 8125); the sign is the sum's.  Larger
// envelopes (only a hand-written record has them) and larger sums take the
// 64-bit product.
constexpr int32_t percussion_share(int32_t sum, uint32_t env) {
  const uint32_t a = sum >= 0 ? static_cast<uint32_t>(sum) : 0u - static_cast<uint32_t>(sum);
  if (env > 0x7FFFu || a >= (1u << 19)) return static_cast<int32_t>(static_cast<int64_t>(sum) * env / 260000);
  const uint32_t q = (a * (env >> 5) + ((a * (env & 31u)) >> 5)) / 8125u;
  return sum >= 0 ? static_cast<int32_t>(q) : -static_cast<int32_t>(q);
}

// Adds the percussion to *total and steps its envelope in the given form;
// returns whether the frame counts as sounding on the percussion's account.
bool percussion_frame(j6_engine* e, const percussion_block* p, int32_t* total, decay_form form);
