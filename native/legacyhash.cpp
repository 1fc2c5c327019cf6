// legacyhash: a single held key in the SAFE B3 voicing with rotor, vibrato
// V3, echo and reverb, hashed over held and released PCM and compared with
// the hash of an original build.
#include "host_checks.h"

#include <cinttypes>
#include <cstdio>

#include "j6_engine.h"
#include "legacy_scenario.h"

static j6_engine engine;

int main() {
  const uint64_t hash = legacy_scenario_hash(&engine, j6_render_stereo);
  assert(hash==UINT64_C(0x87a297fbf56dda4d));
  std::printf("PASS: V3.7 -> V3.8 bit-exact single-key B3/SAFE PCM hash=%016" PRIx64 "\n", hash);
  return 0;
}
