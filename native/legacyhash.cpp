// legacyhash: a single held key in the SAFE B3 voicing with rotor, vibrato
// V3, echo and reverb, hashed over held and released PCM and compared with
// the hash of an original build.
#include "host_checks.h"

#include <cinttypes>
#include <cstdio>

#include "fnv.h"
#include "j6_engine.h"

static j6_engine engine;
static int16_t pcm[128 * 2];

int main() {
  j6_reset(&engine);
  engine.rotor_mix = 60;
  engine.rock = 0;
  engine.reverb_type = 2;
  engine.reverb_mix = 20;
  engine.safe = 1;
  engine.rock_mix = 0;
  engine.click = 0;
  engine.leakage = 13;
  engine.vibrato_mode = 3;
  engine.vibrato_depth = 44;
  engine.rotor_on = 1;
  engine.delay_mix = 20;
  j6_note_on_tagged(&engine, 60, 0, 100, 1);

  uint64_t hash = kPcm16Start;
  for (int block = 1; block <= 128; ++block) {
    j6_render_stereo(&engine, pcm, 128);
    hash = fnv1a64_units16(hash, pcm, 256);
    if (block == 64) j6_note_off_tagged(&engine, 1);
  }
  assert(hash==UINT64_C(0x87a297fbf56dda4d));
  std::printf("PASS: V3.7 -> V3.8 bit-exact single-key B3/SAFE PCM hash=%016" PRIx64 "\n", hash);
  return 0;
}
