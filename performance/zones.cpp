// Zone lookup, key-to-note mapping and the zone-aware key filter.
#include "perf_internal.h"

int zone_for_key(const j6_performance* perf, uint8_t key) {
  for (int z = J6_ZONES - 1; z >= 0; --z) {
    const j6_zone& zone = perf->zones[z];
    if (zone.role > J6_ROLE_CHORD) continue;
    if (zone.role == J6_ROLE_CHORD && perf->chord_switch == J6_CHORDS_OFF) continue;
    if (key < zone.lo_key || key > zone.hi_key) continue;
    return z;
  }
  return -1;
}

bool in_chord_zone(const j6_performance* perf, uint8_t key) {
  const int z = zone_for_key(perf, key);
  return z >= 0 && perf->zones[z].role == J6_ROLE_CHORD;
}

int highest_chord_zone(const j6_performance* perf) {
  for (int z = J6_ZONES - 1; z >= 0; --z)
    if (perf->zones[z].role == J6_ROLE_CHORD) return z;
  return -1;
}

uint8_t mapped_note(const j6_performance* perf, uint8_t key, const j6_zone& zone) {
  // The octave sum is taken as a signed byte, so out-of-range settings
  // written into the record wrap the way the device's byte arithmetic does.
  const int8_t s = static_cast<int8_t>(perf->octave + zone.octave - 4);
  const int n = key + 12 * s + 53;
  return static_cast<uint8_t>(n < 0 ? 0 : n > 127 ? 127 : n);
}

int j6_key_allowed(const j6_performance* perf, uint8_t key) {
  if (key >= J6_KEYS) return 0;
  const int z = zone_for_key(perf, key);
  if (z < 0) return 0;
  const j6_zone& zone = perf->zones[z];
  if (zone.role == J6_ROLE_CHORD) return 1;
  return in_scale(perf, mapped_note(perf, key, zone));
}
