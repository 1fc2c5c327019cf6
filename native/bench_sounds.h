// The sounds the timing programs measure, set up on a caller's record:
// burstbench's chord with every effect on and densebench's dense SAFE
// chord.  The render workloads (bench/workloads.h) are built from the same
// set-ups, so the costs measured under callgrind and on the small core are
// those of the very sounds the timing programs play.  Integer only, no
// heap, no I/O: the small core compiles it too.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// Every drawbar of every bank at `position`.
inline void bench_all_drawbars(j6_engine* e, uint8_t position) {
  for (uint8_t bank = 0; bank < J6_BANKS; ++bank)
    for (uint8_t bar = 0; bar < J6_BARS; ++bar) j6_drawbar(e, bank, bar, position);
}

// `notes` keys: note first_note + 2i on manual i mod 3, tag i + 1.
inline void bench_key_chord(j6_engine* e, uint8_t first_note, uint8_t notes) {
  for (uint8_t i = 0; i < notes; ++i)
    j6_note_on_tagged(e, static_cast<uint8_t>(first_note + 2 * i), static_cast<uint8_t>(i % 3), 100, i + 1u);
}

// Every effect of the full chain on, at burstbench's amounts, in the B3 or
// the ROCK voicing (no crossfade).
inline void bench_all_effects(j6_engine* e, bool rock) {
  e->safe = 0;
  e->rock = rock ? 1 : 0;
  e->rock_mix = rock ? 32767 : 0;
  e->percussion_on = 1;
  e->rotor_mix = 60;
  e->click = 75;
  e->leakage = 46;
  e->vibrato_mode = 4;
  e->vibrato_depth = 42;
  e->delay_mix = 37;
  e->reverb_type = 2;
  e->reverb_mix = 35;
}

// burstbench's repetition: from a reset, every effect on, bar b of bank k
// at 8 when (k + b) mod 3 is non-zero, and `notes` keys from note 46.
inline void bench_effects_chord(j6_engine* e, bool rock, uint8_t notes) {
  j6_reset(e);
  bench_all_effects(e, rock);
  for (uint8_t bank = 0; bank < J6_BANKS; ++bank)
    for (uint8_t bar = 0; bar < J6_BARS; ++bar) j6_drawbar(e, bank, bar, (bank + bar) % 3 != 0 ? 8 : 0);
  bench_key_chord(e, 46, notes);
}

// densebench's chord: from a reset, SAFE with every effect off, the given
// leakage, every drawbar at 8, and `notes` keys from note 48.
inline void bench_dense_chord(j6_engine* e, uint8_t leakage, uint8_t notes) {
  j6_reset(e);
  e->leakage = leakage;
  e->safe = 1;
  e->click = 0;
  e->percussion_on = 0;
  e->vibrato_mode = 0;
  e->vibrato_depth = 0;
  e->rotor_on = 0;
  e->delay_mix = 0;
  e->reverb_type = 0;
  e->reverb_mix = 0;
  e->rotor_mix = 0;
  e->rock = 0;
  e->osc_mode = 0;
  bench_all_drawbars(e, 8);
  bench_key_chord(e, 48, notes);
}
