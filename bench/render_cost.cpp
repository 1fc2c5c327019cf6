// Render cost driver for instruction counts (valgrind --tool=callgrind):
// keys a scenario, warms it up, then renders a fixed number of frames with
// the chosen variant.  Divide the instructions inside j6_render_stereo_<v>
// by the frames rendered.
//
// usage: render_cost VARIANT SCENARIO [FRAMES]
//   VARIANT  A | a | b | c
//   SCENARIO held-chord (6 notes, reset settings, all effects of the reset)
//            dense      (12 notes, every drawbar out, SAFE, effects off)
//            burst      (9 notes keyed, first 1024 frames, click and all effects on)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render_variants.h"

static j6_engine e;
static int16_t pcm[256 * 2];

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s A|a|b|c held-chord|dense|burst [FRAMES]\n", argv[0]);
    return 2;
  }
  void (*render)(j6_engine*, int16_t*, uint32_t) = nullptr;
  switch (argv[1][0]) {
    case 'A': render = j6_render_stereo_A; break;
    case 'a': render = j6_render_stereo_a; break;
    case 'b': render = j6_render_stereo_b; break;
    case 'c': render = j6_render_stereo_c; break;
    default: std::fprintf(stderr, "unknown variant %s\n", argv[1]); return 2;
  }
  const uint32_t frames = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 44100;
  j6_reset(&e);
  uint32_t warm = 4096;
  if (std::strcmp(argv[2], "held-chord") == 0) {
    for (int i = 0; i < 6; ++i) j6_note_on(&e, static_cast<uint8_t>(48 + 4 * i), static_cast<uint8_t>(i % 3), 100);
  } else if (std::strcmp(argv[2], "dense") == 0) {
    e.safe = 1;
    e.percussion_on = 0;
    e.rotor_on = 0;
    e.vibrato_depth = 0;
    for (uint8_t bank = 0; bank < 3; ++bank)
      for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(&e, bank, bar, 8);
    for (int i = 0; i < 12; ++i) j6_note_on(&e, static_cast<uint8_t>(48 + 2 * i), static_cast<uint8_t>(i % 3), 100);
  } else if (std::strcmp(argv[2], "burst") == 0) {
    e.click = 75;
    e.leakage = 46;
    e.vibrato_mode = 4;
    e.delay_mix = 37;
    e.reverb_type = 2;
    e.reverb_mix = 35;
    for (int i = 0; i < 9; ++i) j6_note_on(&e, static_cast<uint8_t>(46 + 2 * i), static_cast<uint8_t>(i % 3), 100);
    warm = 0;
  } else {
    std::fprintf(stderr, "unknown scenario %s\n", argv[2]);
    return 2;
  }
  for (uint32_t done = 0; done < warm; done += 256) render(&e, pcm, 256);
  unsigned sum = 0;
  for (uint32_t done = 0; done < frames; done += 256) {
    render(&e, pcm, frames - done < 256 ? frames - done : 256);
    sum += static_cast<unsigned>(pcm[0]);
  }
  std::printf("%u\n", sum);
  return 0;
}
