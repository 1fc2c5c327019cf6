// pcmgold: a held twelve-note cluster with every effect, released, then a
// six-note chord, in four voicing combinations; prints the reference hash
// of all rendered samples of each.
#include "host_checks.h"

#include <cinttypes>
#include <cstdio>

#include "pcmgold_scenario.h"

static j6_engine e;

int main() {
  for (int mode = 0; mode <= 1; ++mode)
    for (int safe = 0; safe <= 1; ++safe)
      std::printf("mode=%d safe=%d golden=%016" PRIx64 "\n", mode, safe,
                  pcmgold_run_hash(&e, mode, safe, j6_render_stereo));
  return 0;
}
