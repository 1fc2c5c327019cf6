// pcmgold's scenario: a held twelve-note cluster with full drawbars and
// every effect, released after 1000 blocks of 128 frames, then a six-note
// chord from block 1800, 2400 blocks in all, in one voicing combination
// (mode: the ROCK voicing select, safe: the SAFE flag).  Returns the
// reference hash of every rendered sample.  pcmgold prints it for the four
// combinations; the emulated device runs the same scenario on its own core.
// The caller owns the engine record.
#pragma once

#include <cstdint>

#include "fnv.h"
#include "j6_engine.h"

inline uint64_t pcmgold_run_hash(j6_engine* engine, int mode, int safe,
                                 void (*render)(j6_engine*, int16_t*, uint32_t)) {
  j6_engine& e = *engine;
  static int16_t pcm[128 * 2];
  j6_reset(&e);
  e.safe = static_cast<uint8_t>(safe);
  e.rotor_on = 1;
  e.rock = static_cast<uint8_t>(mode);
  e.rotor_mix = 65;
  e.rock_mix = mode ? 0x7FFF : 0;
  e.click = 0;
  e.leakage = 15;
  e.vibrato_mode = 5;
  e.vibrato_depth = 79;
  e.delay_mix = 47;
  e.delay_time = 75;
  e.delay_feedback = 55;
  e.delay_tone = 62;
  e.reverb_type = 4;
  e.reverb_mix = 60;
  e.reverb_decay = 80;
  e.reverb_damp = 73;
  for (uint8_t bank = 0; bank < 3; ++bank)
    for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(&e, bank, bar, 8);
  for (int i = 0; i < 12; ++i)
    j6_note_on_tagged(&e, static_cast<uint8_t>(52 + i), static_cast<uint8_t>(i % 3), 100,
                      static_cast<uint32_t>(i + 1));

  uint64_t h = kPcm16Start;
  for (int b = 0; b < 2400; ++b) {
    if (b == 1000)
      for (uint32_t tag = 1; tag <= 12; ++tag) j6_note_off_tagged(&e, tag);
    if (b == 1800)
      for (int j = 0; j < 6; ++j)
        j6_note_on_tagged(&e, static_cast<uint8_t>(60 + j), 0, 108, static_cast<uint32_t>(101 + j));
    render(&e, pcm, 128);
    h = fnv1a64_units16(h, pcm, 256);
  }
  return h;
}
