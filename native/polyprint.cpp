// polyprint: one fingerprint per polyphony (1 to 12 notes) and configuration
// (SAFE, ROCK and saw mode, with or without effects), covering a held chord,
// a partial release, a panic and the silence after it.
#include "host_checks.h"

#include <cinttypes>
#include <cstdio>

#include "fnv.h"
#include "j6_engine.h"
#include "lcg.h"

static j6_engine e;
static int16_t pcm[128 * 2];

static uint64_t blocks(uint64_t h, int count) {
  for (int k = 0; k < count; ++k) {
    j6_render_stereo(&e, pcm, 128);
    h = fnv1a64(h, pcm, sizeof pcm);
  }
  return h;
}

int main() {
  for (uint32_t voice = 1; voice <= 12; ++voice)
    for (uint32_t cfg = 0; cfg < 8; ++cfg) {
      lcg r{0x51CE1253u};
      uint64_t h = kFnv64Basis;
      j6_reset(&e);
      const uint8_t b = static_cast<uint8_t>(cfg & 1);
      e.safe = b;
      e.rock = static_cast<uint8_t>((cfg / 2) & 1);
      e.osc_mode = static_cast<uint8_t>(cfg / 4);
      e.click = static_cast<uint8_t>(67 * b);
      e.leakage = static_cast<uint8_t>(37 * b);
      e.percussion_on = 1;
      e.rotor_on = 1;
      e.rotor_mix = b ? 75 : 40;
      e.vibrato_mode = b ? 4 : 2;
      e.vibrato_depth = 54;
      e.delay_mix = static_cast<uint8_t>(44 * b);
      e.reverb_type = static_cast<uint8_t>(3 * b);
      e.reverb_mix = static_cast<uint8_t>(34 * b);
      for (uint8_t bank = 0; bank < 3; ++bank)
        for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(&e, bank, bar, r.position());
      if (cfg == 7) {
        e.percussion_harmonic = 2;
        e.click = 255;
        e.leakage = 255;
        for (uint8_t bank = 0; bank < 3; ++bank)
          for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(&e, bank, bar, 8);
      }
      for (uint32_t j = 0; j < voice; ++j)
        j6_note_on(&e, static_cast<uint8_t>(44 + 3 * j), static_cast<uint8_t>(j % 3), 100);

      h = blocks(h, 36);
      h = fnv1a64(h, &e, sizeof e);
      for (uint32_t k = 0; k < voice; k += 2) j6_note_off(&e, static_cast<uint8_t>(44 + 3 * k), static_cast<uint8_t>(k % 3));
      h = blocks(h, 30);
      h = fnv1a64(h, &e, sizeof e);
      j6_panic(&e);
      h = blocks(h, 125);
      j6_render_stereo(&e, pcm, 111);
      h = fnv1a64(h, pcm, 444);
      h = fnv1a64(h, &e, sizeof e);
      std::printf("voice=%u cfg=%u %016" PRIx64 "\n", voice, cfg, h);
    }
  return 0;
}
