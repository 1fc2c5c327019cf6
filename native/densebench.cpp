// densebench: steady render cost of dense full-register chords in the SAFE
// voicing with every effect off, with and without wheel leakage.  Prints
// nanoseconds per stereo frame.
#include "host_checks.h"

#include <cstdio>

#include "j6_engine.h"
#include "monotonic.h"

static j6_engine e;
static int16_t pcm[256 * 2];
uint32_t sink;  // keeps the rendered samples observable

int main() {
  for (uint32_t notes = 3; notes <= 12; notes += 3)
    for (uint32_t leak = 0; leak <= 1; ++leak) {
      j6_reset(&e);
      e.leakage = leak ? 20 : 0;
      e.safe = 1;
      e.click = 0;
      e.percussion_on = 0;
      e.vibrato_mode = 0;
      e.vibrato_depth = 0;
      e.rotor_on = 0;
      e.delay_mix = 0;
      e.reverb_type = 0;
      e.reverb_mix = 0;
      e.rotor_mix = 0;
      e.rock = 0;
      e.osc_mode = 0;
      for (uint8_t bank = 0; bank < 3; ++bank)
        for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(&e, bank, bar, 8);
      for (uint32_t i = 0; i < notes; ++i)
        j6_note_on_tagged(&e, static_cast<uint8_t>(48 + 2 * i), static_cast<uint8_t>(i % 3), 100, i + 1);
      for (int j = 0; j < 3; ++j) j6_render_stereo(&e, pcm, 256);
      const double start = monotonic_seconds();
      for (uint32_t j = 0; j < 3200; ++j) {
        j6_render_stereo(&e, pcm, 256);
        sink += static_cast<uint32_t>(pcm[j & 511]);
      }
      const double elapsed = monotonic_seconds() - start;
      std::printf("%u,%u,%.3f\n", notes, leak, elapsed * 1e9 / 819200);
    }
  return 0;
}
