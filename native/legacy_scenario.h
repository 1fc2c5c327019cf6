// The single-key scenario whose hash an original build produced: the SAFE B3
// voicing with rotor, vibrato V3, echo and reverb, one key held for 64
// blocks of 128 frames and released for 64 more, every sample folded into
// the reference hash.  legacyhash runs it on the linked render; the variant
// tests run it on each render variant.  The caller owns the engine record.
#pragma once

#include <cstdint>

#include "fnv.h"
#include "j6_engine.h"

inline uint64_t legacy_scenario_hash(j6_engine* e, void (*render)(j6_engine*, int16_t*, uint32_t)) {
  j6_engine& engine = *e;
  static int16_t pcm[128 * 2];
  j6_reset(&engine);
  engine.rotor_mix = 60;
  engine.rock = 0;
  engine.reverb_type = 2;
  engine.reverb_mix = 20;
  engine.safe = 1;
  engine.rock_mix = 0;
  engine.click = 0;
  engine.leakage = 13;
  engine.vibrato_mode = 3;
  engine.vibrato_depth = 44;
  engine.rotor_on = 1;
  engine.delay_mix = 20;
  j6_note_on_tagged(&engine, 60, 0, 100, 1);

  uint64_t hash = kPcm16Start;
  for (int block = 1; block <= 128; ++block) {
    render(&engine, pcm, 128);
    hash = fnv1a64_units16(hash, pcm, 256);
    if (block == 64) j6_note_off_tagged(&engine, 1);
  }
  return hash;
}
