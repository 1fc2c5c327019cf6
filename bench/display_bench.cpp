// Time of one detection over a whole frame, with a clean frame and with one
// pixel changed in every row (the detector's work is the same; the stores
// to the dirty map differ).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "j6_lcd.h"

namespace {

j6_lcd_state state;
uint16_t frame[J6_LCD_HEIGHT][J6_LCD_WIDTH];
uint8_t dirty[J6_LCD_HEIGHT];

void BM_detect_clean_frame(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(j6_lcd_detect_damage(&state, frame, dirty));
}
BENCHMARK(BM_detect_clean_frame);

void BM_detect_every_row_changed(benchmark::State& s) {
  uint16_t v = 0;
  for (auto _ : s) {
    ++v;
    for (unsigned r = 0; r < J6_LCD_HEIGHT; ++r) frame[r][r] = v;
    benchmark::DoNotOptimize(j6_lcd_detect_damage(&state, frame, dirty));
  }
}
BENCHMARK(BM_detect_every_row_changed);

}  // namespace
