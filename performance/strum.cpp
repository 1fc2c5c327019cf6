// Strummed chords: the generator, the shuffled order and the start offsets.
#include "perf_internal.h"

uint32_t strum_next(j6_performance* perf) {
  uint32_t s = perf->rng;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  // xorshift keeps 0 at 0 for ever; a cleared state draws the seed instead
  perf->rng = s != 0 ? s : J6_STRUM_SEED;
  return perf->rng;
}

// The n tones start at strictly increasing offsets (unless capped at T),
// each drawn inside its own share of the spread, and the last one exactly
// T frames after the first; T is at least n - 1 so that every tone can
// have a frame of its own.
void strum_slot(j6_performance* perf, j6_engine* engine, int key, uint32_t spread) {
  j6_key_slot& slot = perf->keys[key];
  const uint32_t n = slot.count;
  const uint32_t t = spread > n - 1 ? spread : n - 1;

  uint8_t order[J6_SLOT_NOTES];
  for (uint32_t i = 0; i < n; ++i) order[i] = static_cast<uint8_t>(i);
  for (uint32_t l = n - 1; l >= 1; --l) {
    const uint32_t j = strum_next(perf) % (l + 1);
    const uint8_t tmp = order[l];
    order[l] = order[j];
    order[j] = tmp;
  }

  const uint32_t tag = static_cast<uint32_t>(key) + 1;
  slot.due[order[0]] = perf->now;
  slot.pending[order[0]] = 0;
  j6_note_on_tagged(engine, slot.note[order[0]], slot.manual[order[0]], J6_PERF_VELOCITY, tag);

  uint32_t prev = 0;
  for (uint32_t l = 1; l < n; ++l) {
    const uint32_t low = l * t / (n - 1);
    uint32_t high = l == n - 1 ? t : (l + 1) * t / (n - 1) - 1;
    if (high < low) high = low;
    uint32_t offset = low + strum_next(perf) % (high - low + 1);
    if (offset <= prev) offset = prev + 1;
    if (offset > t) offset = t;
    prev = offset;
    slot.due[order[l]] = perf->now + offset;
    slot.pending[order[l]] = 1;
    perf->strum_mask |= 1u << key;
  }
}
