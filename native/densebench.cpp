// densebench: steady render cost of dense full-register chords in the SAFE
// voicing with every effect off, with and without wheel leakage.  Prints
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
  for (uint32_t notes = 3; notes <= 12; notes += 3)
    for (uint32_t leak = 0; leak <= 1; ++leak) {
      bench_dense_chord(&e, leak ? 20 : 0, static_cast<uint8_t>(notes));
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
