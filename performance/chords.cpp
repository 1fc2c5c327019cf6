// The chord table, the chord switch, chord attack, assignment and the active chord.
#include "perf_internal.h"

const int8_t chord_intervals[J6_CHORDS][J6_SLOT_NOTES] = {
    {0, 4, 7, -1, -1, -1},    // major triad
    {0, 3, 7, -1, -1, -1},    // minor triad
    {0, 4, 7, 11, -1, -1},    // major seventh
    {0, 3, 7, 10, -1, -1},    // minor seventh
    {0, 4, 7, 10, -1, -1},    // dominant seventh
    {0, 3, 6, -1, -1, -1},    // diminished triad
    {0, 3, 6, 9, -1, -1},     // diminished seventh
    {0, 4, 8, -1, -1, -1},    // augmented triad
    {0, 2, 7, -1, -1, -1},    // suspended second
    {0, 5, 7, -1, -1, -1},    // suspended fourth
    {0, 4, 7, 14, -1, -1},    // major with added ninth
    {0, 3, 7, 14, -1, -1},    // minor with added ninth
    {0, 3, 6, 10, -1, -1},    // half-diminished seventh
    {0, 4, 7, 11, 14, -1},    // major ninth
};

namespace {

// The zone that becomes the chord zone when none exists: zone 2 when it
// is free, else the highest-numbered free zone; -1 when none is free.
int zone_to_claim(const j6_performance* perf) {
  if (perf->zones[2].role == J6_ROLE_FREE) return 2;
  for (int z = J6_ZONES - 1; z >= 0; --z)
    if (perf->zones[z].role == J6_ROLE_FREE) return z;
  return -1;
}

// A free zone's bytes may hold anything.  Its key range is replaced when it
// does not describe a real range, and a manual or octave outside the ranges
// a used zone must have is reset, so that the new chord zone covers keys and
// a project captured from it passes validation.
void claim_chord_zone(j6_zone* zone) {
  if (zone->lo_key >= J6_KEYS || zone->hi_key >= J6_KEYS || zone->lo_key >= zone->hi_key) {
    zone->lo_key = 20;
    zone->hi_key = 26;
  }
  if (zone->manual > 2) zone->manual = 0;
  if (zone->octave < -4 || zone->octave > 4) zone->octave = 0;
  zone->role = J6_ROLE_CHORD;
  zone->attack = 0;
}

bool chords_switched_off(const j6_performance* perf) { return perf->chord_switch == J6_CHORDS_OFF; }

}  // namespace

int j6_set_chord_enabled(j6_performance* perf, j6_engine* engine, uint8_t enable) {
  if (!perf || !engine) return 0;
  if (!enable) {
    j6_release_all(perf, engine);
    perf->chord_switch = J6_CHORDS_OFF;
    return 1;
  }
  if (highest_chord_zone(perf) >= 0) {
    // Switching on from off changes how keys sound: release them first.
    if (chords_switched_off(perf)) j6_release_all(perf, engine);
    perf->chord_switch = J6_CHORDS_ON;
    return 1;
  }
  const int z = zone_to_claim(perf);
  if (z < 0) return 0;
  j6_release_all(perf, engine);
  claim_chord_zone(&perf->zones[z]);
  perf->chord_switch = J6_CHORDS_ON;
  return 1;
}

int j6_chord_enabled(const j6_performance* perf) {
  return perf && !chords_switched_off(perf) && highest_chord_zone(perf) >= 0;
}

uint8_t j6_chord_attack(const j6_performance* perf) {
  if (!j6_chord_enabled(perf)) return 0;
  return perf->zones[highest_chord_zone(perf)].attack;
}

int j6_set_chord_attack(j6_performance* perf, uint8_t attack) {
  if (!j6_chord_enabled(perf) || attack > 100) return 0;
  perf->zones[highest_chord_zone(perf)].attack = attack;
  return 1;
}

int j6_chord_selector_key(const j6_performance* perf, uint8_t key) {
  if (!j6_chord_enabled(perf) || key >= J6_KEYS) return 0;
  return in_chord_zone(perf, key);
}

int j6_assign_chord_key(j6_performance* perf, uint8_t key, uint8_t chord) {
  if (chord >= J6_CHORDS || !j6_chord_selector_key(perf, key)) return 0;
  perf->chord_of_key[key] = chord;
  return 1;
}

int j6_active_chord_key(const j6_performance* perf) {
  int best = -1;
  if (!perf) return best;
  for (int k = 0; k < J6_KEYS; ++k) {
    if (!((perf->held_mask >> k) & 1u) || !in_chord_zone(perf, static_cast<uint8_t>(k))) continue;
    // ascending keys with >=: the higher key wins a tie
    if (best < 0 || perf->press_order[k] >= perf->press_order[best]) best = k;
  }
  return best;
}

int j6_active_chord(const j6_performance* perf) {
  const int k = j6_active_chord_key(perf);
  return k < 0 ? -1 : perf->chord_of_key[k] % J6_CHORDS;
}
