// Helpers shared by the performance layer's own files; not part of its contract.
#pragma once

#include "j6_performance.h"

// The zone a key belongs to: zones 3, 2, 1, 0 in that order, skipping free
// zones, chord zones while chords are switched off, and zones that do not
// cover the key.  -1 when no zone is left.
int zone_for_key(const j6_performance* perf, uint8_t key);

// Whether the key's zone (as zone_for_key finds it) is a chord zone.
bool in_chord_zone(const j6_performance* perf, uint8_t key);

// Highest-numbered zone whose role is chord, or -1 (ignores chord_switch).
int highest_chord_zone(const j6_performance* perf);

// Whether note n's pitch class, counted from the root, is in the scale.
bool in_scale(const j6_performance* perf, int n);

// The note key k plays in zone z, clamped to 0..127.
uint8_t mapped_note(const j6_performance* perf, uint8_t key, const j6_zone& zone);

// Forgets what key k was sounding or waiting to sound.
void empty_slot(j6_performance* perf, int key);

// Stops key k's notes with its tagged note-off, empties its slot and clears
// its press order and its waiting strum.
void release_key(j6_performance* perf, j6_engine* engine, int key);

// The strum generator's state after init, and its draw from a state of 0.
inline constexpr uint32_t J6_STRUM_SEED = 0x91C73E5D;

// One step of the strum generator: xorshift 13, 17, 5.
uint32_t strum_next(j6_performance* perf);

// Starts the first of a slot's entries now and schedules the rest over
// `spread` frames in shuffled order (count >= 2).
void strum_slot(j6_performance* perf, j6_engine* engine, int key, uint32_t spread);
