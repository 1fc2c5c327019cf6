// edgeprint: one fingerprint per transition case.  Each case keys a chord,
// then moves drawbars, releases and re-keys notes and flips the oscillator
// mode and the voicing while rendering; PCM of every block and, at three
// points, the whole engine record are folded into the case's hash.
#include "host_checks.h"

#include <cinttypes>
#include <cstdio>

#include "fnv.h"
#include "j6_engine.h"
#include "lcg.h"

static j6_engine e;
static int16_t pcm[256 * 2];

int main() {
  for (uint32_t i = 0; i < 128; ++i) {
    j6_reset(&e);
    e.percussion_on = 1;
    uint64_t h = kFnv64Basis;
    e.safe = static_cast<uint8_t>(i & 1);
    e.rock = static_cast<uint8_t>((i / 2) & 1);
    e.osc_mode = static_cast<uint8_t>((i / 4) & 1);
    e.rotor_mix = static_cast<uint8_t>((i * 11) % 101);
    e.click = static_cast<uint8_t>((i * 37) & 255);
    e.leakage = static_cast<uint8_t>((i * 17) % 101);
    e.vibrato_mode = static_cast<uint8_t>(i % 7);
    e.vibrato_depth = static_cast<uint8_t>(i % 101);
    e.delay_mix = static_cast<uint8_t>((i * 13) % 101);
    e.reverb_type = static_cast<uint8_t>(i & 3);
    e.reverb_mix = static_cast<uint8_t>((i * 7) % 101);

    lcg r{2913343264u + 31u * i};
    for (uint8_t bank = 0; bank < 3; ++bank)
      for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(&e, bank, bar, r.position());
    const uint32_t n = i % 12 + 1;
    for (uint32_t j = 0; j < n; ++j)
      j6_note_on_tagged(&e, static_cast<uint8_t>(37 + 4 * j), static_cast<uint8_t>(j % 3), 100, j + 1);

    for (uint32_t k = 0; k < 28; ++k) {
      if (k == 4)
        for (uint8_t bank = 0; bank < 3; ++bank) j6_drawbar(&e, bank, static_cast<uint8_t>(i % 9), r.position());
      if (k == 8)
        for (uint32_t l = 0; l < n; l += 2) j6_note_off_tagged(&e, l + 1);
      if (k == 12)
        for (uint32_t l = 0; l < n; l += 2)
          j6_note_on_tagged(&e, static_cast<uint8_t>(41 + 4 * l), static_cast<uint8_t>(l % 3), 115, l + 30);
      if (k == 17) e.osc_mode = !e.osc_mode;
      if (k == 20) e.rock = !e.rock;
      j6_render_stereo(&e, pcm, 256);
      h = fnv1a64(h, pcm, sizeof pcm);
      if ((0x8002100u >> k) & 1u) h = fnv1a64(h, &e, sizeof e);
    }
    std::printf("case %u %016" PRIx64 "\n", i, h);
  }
  return 0;
}
