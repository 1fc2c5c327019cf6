// The performance record's defaults and the release of everything it started.
#include <cstring>

#include "perf_internal.h"

namespace {

constexpr j6_zone default_zones[J6_ZONES] = {
    {0, 26, J6_ROLE_NOTES, 0, 0, 0},  // every key on the upper manual
    {20, 26, J6_ROLE_NOTES, 2, 0, 0},  // keys 20..26 on the pedal manual
    {20, 26, J6_ROLE_FREE, 0, 0, 0},   // where switching chords on puts the chord keys
    {0, 0, J6_ROLE_FREE, 0, 0, 0},
};

}  // namespace

void j6_performance_init(j6_performance* perf) {
  std::memset(perf, 0, sizeof *perf);
  std::memcpy(perf->zones, default_zones, sizeof default_zones);
  for (uint8_t c = 0; c < 7; ++c) perf->chord_of_key[20 + c] = c;
  perf->octave = 4;
  perf->rng = J6_STRUM_SEED;
}

void empty_slot(j6_performance* perf, int key) {
  j6_key_slot& slot = perf->keys[key];
  slot.count = 0;
  std::memset(slot.pending, 0, sizeof slot.pending);
}

void release_key(j6_performance* perf, j6_engine* engine, int key) {
  j6_note_off_tagged(engine, static_cast<uint32_t>(key + 1));
  empty_slot(perf, key);
  perf->press_order[key] = 0;
  perf->strum_mask &= ~(1u << key);
}

void j6_release_all(j6_performance* perf, j6_engine* engine) {
  if (!perf || !engine) return;
  for (int k = 0; k < J6_KEYS; ++k) release_key(perf, engine, k);
  perf->held_mask = 0;
  perf->press_counter = 0;
  perf->strum_mask = 0;
}
