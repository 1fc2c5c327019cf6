// pcmgold: a held twelve-note cluster with every effect, released, then a
// six-note chord, in four voicing combinations; prints the reference hash
// of all rendered samples of each.
#include "host_checks.h"

#include <cinttypes>
#include <cstdio>

#include "fnv.h"
#include "j6_engine.h"

static j6_engine e;
static int16_t pcm[128 * 2];

int main() {
  for (int mode = 0; mode <= 1; ++mode)
    for (int safe = 0; safe <= 1; ++safe) {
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
        j6_render_stereo(&e, pcm, 128);
        h = fnv1a64_units16(h, pcm, 256);
      }
      std::printf("mode=%d safe=%d golden=%016" PRIx64 "\n", mode, safe, h);
    }
  return 0;
}
