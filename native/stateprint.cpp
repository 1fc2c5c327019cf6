// stateprint: for each combination of note count and switches, one
// fingerprint of 24 rendered blocks and one of the engine record afterwards.
#include "host_checks.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "fnv.h"
#include "j6_engine.h"

static j6_engine e;
static int16_t pcm[256 * 2];

int main() {
  const uint32_t counts[] = {1, 2, 3, 6, 9, 12};
  for (uint32_t n : counts)
    for (uint32_t safe = 0; safe <= 1; ++safe)
      for (uint32_t saw = 0; saw <= 1; ++saw)
        for (uint32_t leak = 0; leak <= 1; ++leak)
          for (uint32_t fx = 0; fx <= 1; ++fx) {
            std::memset(&e, 0, sizeof e);
            j6_reset(&e);
            const uint32_t r = fx ^ (n & 1);
            e.rock = static_cast<uint8_t>(r);
            e.rock_mix = static_cast<uint16_t>(32767 * r);
            e.safe = static_cast<uint8_t>(safe);
            e.percussion_on = static_cast<uint8_t>(fx);
            e.osc_mode = static_cast<uint8_t>(saw);
            e.rotor_on = static_cast<uint8_t>(fx);
            e.rotor_mix = static_cast<uint8_t>(65 * fx);
            e.delay_mix = static_cast<uint8_t>(26 * fx);
            e.reverb_type = static_cast<uint8_t>(2 * fx);
            e.reverb_mix = static_cast<uint8_t>(30 * fx);
            e.click = static_cast<uint8_t>(75 * fx);
            e.leakage = static_cast<uint8_t>(37 * leak);
            e.vibrato_mode = static_cast<uint8_t>(4 * fx);
            e.vibrato_depth = static_cast<uint8_t>(80 * fx);
            for (uint8_t bank = 0; bank < 3; ++bank)
              for (uint8_t bar = 0; bar < 9; ++bar)
                j6_drawbar(&e, bank, bar, fx && bar % 3 == 0 ? 5 : 8);
            for (uint32_t i = 0; i < n; ++i)
              j6_note_on_tagged(&e, static_cast<uint8_t>(45 + 3 * i), static_cast<uint8_t>(i % 3), 100, i + 1);

            uint64_t p = kFnv64Basis;
            for (uint32_t j = 0; j < 24; ++j) {
              if (j == 8 && (n & 1)) j6_note_off(&e, 45, 0);
              if (j == 13 && n > 4) j6_note_off(&e, 48, 1);
              if (j == 15 && fx) j6_drawbar(&e, 2, 3, 2);
              j6_render_stereo(&e, pcm, 256);
              p = fnv1a64(p, pcm, sizeof pcm);
            }
            const uint64_t s = fnv1a64(kFnv64Basis, &e, sizeof e);
            std::printf("n=%u safe=%u saw=%u leak=%u fx=%u pcm=%016" PRIx64 " state=%016" PRIx64 "\n", n, safe, saw, leak,
                        fx, p, s);
          }
  return 0;
}
