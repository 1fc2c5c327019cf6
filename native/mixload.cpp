// mixload: twelve notes with every drawbar out, in all sixteen combinations
// of SAFE, oscillator mode, ROCK and strong effects; the output must neither
// clip near full scale nor fall silent, and the saw crossfade must settle.
#include "host_checks.h"

#include <cstdio>
#include <cstdlib>

#include "j6_engine.h"

// Runs sixteen combinations one after another on a single static engine record, each starting from
// j6_reset. Settings, drawbars and keys go in before the first block, then peak and summed
// magnitude are gathered over 100 blocks. The first combination to break a limit ends the program
// with status 1.
static j6_engine e;
static int16_t audio[128 * 2];

int main() {
  for (int relief = 0; relief <= 1; ++relief)
    for (int wave = 0; wave <= 1; ++wave)
      for (int rock = 0; rock <= 1; ++rock)
        for (int fx = 0; fx <= 1; ++fx) {
          j6_reset(&e);
          e.safe = static_cast<uint8_t>(relief);
          e.rock = static_cast<uint8_t>(rock);
          // Put straight at its end value to match rock, whereas saw_blend is left for rendering
          // to move and is checked afterwards.
          e.rock_mix = rock ? 0x7FFF : 0;
          e.osc_mode = static_cast<uint8_t>(wave);
          // With fx 0 these fields keep what j6_reset gave them.
          if (fx) {
            e.delay_mix = 80;
            e.delay_feedback = 80;
            e.reverb_decay = 85;
            e.vibrato_mode = 5;
            e.vibrato_depth = 95;
            e.reverb_type = 4;
            e.reverb_mix = 80;
          }
          for (uint8_t bank = 0; bank < 3; ++bank)
            for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(&e, bank, bar, 8);
          // Notes 52, 54 .. 74, four on each manual, with tags 1..12.
          for (int i = 0; i < 12; ++i)
            j6_note_on_tagged(&e, static_cast<uint8_t>(52 + 2 * i), static_cast<uint8_t>(i % 3), 125,
                              static_cast<uint32_t>(i + 1));

          long long total = 0;
          int peak = 0;
          for (int block = 0; block < 100; ++block) {
            j6_render_stereo(&e, audio, 128);
            for (int16_t x : audio) {
              // Negated as int, so -32768 gives 32768 without overflow.
              const int m = x < 0 ? -x : x;
              total += m;
              if (m > peak) peak = m;
            }
          }
          // The sum covers 100 * 256 = 25600 samples, so 10000 is a mean magnitude of about 0.4.
          if (peak > 32759 || total < 10000) {
            std::fprintf(stderr, "V3.3 stress failure relief=%d mode=%d rock=%d fx=%d peak=%d total=%lld\n", relief,
                         wave, rock, fx, peak, total);
            return 1;
          }
          // Needs the exact end value after 12800 frames; one step short fails.
          if ((wave == 0 && e.saw_blend != 0) || (wave == 1 && e.saw_blend != 0x7FFF)) {
            std::fprintf(stderr, "mode did not settle\n");
            return 1;
          }
          std::printf("relief=%d wave=%d rock=%d FX=%d peak=%d\n", relief, wave, rock, fx, peak);
        }
  std::printf("J6 V3.3: 16 dense-chord, full-register, full FX combinations PASS\n");
  return 0;
}
