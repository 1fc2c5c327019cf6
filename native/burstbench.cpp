// burstbench: render time of short bursts right after keying a chord, for
// 3 to 12 notes in the B3 and ROCK voicings with every effect on.  Prints
// nanoseconds per stereo frame.
#include "host_checks.h"

#include <cstdio>

#include "bench_sounds.h"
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
        bench_effects_chord(&e, rock != 0, static_cast<uint8_t>(count));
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
