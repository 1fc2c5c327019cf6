// Runs the detector N times (argument, default 1000) over a frame that
// changes a few rows between calls, for an instruction count per call:
//   valgrind --tool=callgrind --toggle-collect=j6_lcd_detect_damage display_cost 1000
// and divide the collected Ir by N.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "j6_lcd.h"

static j6_lcd_state state;
static uint16_t frame[J6_LCD_HEIGHT][J6_LCD_WIDTH];
static uint8_t dirty[J6_LCD_HEIGHT];

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
  uint32_t x = 0x2545F491u;
  long rows = 0;
  for (long k = 0; k < calls; ++k) {
    for (int c = 0; c < 4; ++c) {
      x = x * 1664525u + 1013904223u;
      frame[(x >> 8) % J6_LCD_HEIGHT][(x >> 20) % J6_LCD_WIDTH] = static_cast<uint16_t>(x);
    }
    rows += j6_lcd_detect_damage(&state, frame, dirty);
  }
  std::printf("%ld calls, %ld dirty rows\n", calls, rows);
  return 0;
}
