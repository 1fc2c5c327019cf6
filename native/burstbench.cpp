// burstbench: render time of short bursts right after keying a chord, for
// 3 to 12 notes in the B3 and ROCK voicings with every effect on.  Prints
// nanoseconds per stereo frame.
#include "host_checks.h"

#include <cstdio>

#include "j6_engine.h"
#include "monotonic.h"

static j6_engine e;
static int16_t pcm[256 * 2];
uint32_t sink;  // keeps the rendered samples observable

int main() {
  for (uint32_t count = 3; count <= 12; count += 3)
    for (int rock = 0; rock <= 1; ++rock) {
      double total = 0;
      for (int rep = 0; rep < 110; ++rep) {
        j6_reset(&e);
        e.safe = 0;
        e.rock = static_cast<uint8_t>(rock);
        e.percussion_on = 1;
        e.rock_mix = rock ? 32767 : 0;
        e.rotor_mix = 60;
        e.click = 75;
        e.leakage = 46;
        e.vibrato_mode = 4;
        e.vibrato_depth = 42;
        e.delay_mix = 37;
        e.reverb_type = 2;
        e.reverb_mix = 35;
        for (uint8_t bank = 0; bank < 3; ++bank)
          for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(&e, bank, bar, (bank + bar) % 3 != 0 ? 8 : 0);
        for (uint32_t i = 0; i < count; ++i)
          j6_note_on_tagged(&e, static_cast<uint8_t>(46 + 2 * i), static_cast<uint8_t>(i % 3), 100, i + 1);
        const double start = monotonic_seconds();
        for (int j = 0; j < 4; ++j) {
          j6_render_stereo(&e, pcm, 256);
          sink += static_cast<uint32_t>(pcm[j]);
        }
        total += monotonic_seconds() - start;
      }
      std::printf("%u,%s,%.3f\n", count, rock ? "ROCK" : "B3", 1e9 * total / 112640);
    }
  return 0;
}
