// The device image's main: runs the scenario the mailbox names and reports
// its hash.  Scenario 0 calls every public entry point of the firmware once
// (performance keys and render, project capture, check and apply, an update
// run, the LCD damage detector and strip planner), so that the image links
// every module as a product would.
#include <cstdint>

#include "j6_engine.h"
#include "j6_lcd.h"
#include "j6_lcd_strip.h"
#include "j6_performance.h"
#include "mailbox.h"
#include "ota_update.h"
#include "scenarios.h"

int j6_device_main();

namespace {

volatile uint32_t& mailbox(uint32_t offset) {
  return *reinterpret_cast<volatile uint32_t*>(J6_MAILBOX_BASE + offset);
}

// The render every scenario calls: the emulator counts the instructions
// executed between the two mailbox writes.
void counted_render(j6_engine* e, int16_t* out, uint32_t frames) {
  mailbox(J6_MB_GATE) = 1;
  j6_render_stereo(e, out, frames);
  mailbox(J6_MB_FRAMES) = frames;
}

j6_engine engine;
j6_performance perf;
j6_project project;
int16_t pcm[128 * 2];
j6_lcd_state lcd;
uint8_t dirty[J6_LCD_HEIGHT];
__attribute__((section(".display"))) uint16_t frame[J6_LCD_HEIGHT][J6_LCD_WIDTH];

// Folds a result into the round's hash so that every call's answer is kept.
uint64_t fold(uint64_t h, uint32_t v) { return (h ^ v) * 0x100000001B3ull; }

uint64_t entry_points() {
  uint64_t h = 0xCBF29CE484222325ull;
  j6_reset(&engine);
  j6_performance_init(&perf);
  j6_performance_keys(&perf, &engine, 0x15);
  j6_performance_render(&perf, &engine, pcm, 128);
  j6_project_capture(&project, &perf, &engine);
  h = fold(h, static_cast<uint32_t>(j6_project_valid(&project)));
  h = fold(h, static_cast<uint32_t>(j6_project_apply(&project, &perf, &engine)));
  j6_performance_render(&perf, &engine, pcm, 128);
  h = fold(h, static_cast<uint32_t>(j6_ota_update()));
  h = fold(h, static_cast<uint32_t>(j6_lcd_detect_damage(&lcd, frame, dirty)));
  frame[77][32] = 0xBEEF;
  h = fold(h, static_cast<uint32_t>(j6_lcd_detect_damage(&lcd, frame, dirty)));
  j6_lcd_strip strip{};
  for (unsigned from = 0; j6_lcd_next_strip(dirty, from, &strip); from = strip.start + strip.count)
    h = fold(h, strip.start * 65536u + strip.count);
  return h;
}

}  // namespace

int j6_device_main() {
  const uint32_t id = mailbox(J6_MB_SELECT);
  uint64_t h = 0;
  uint32_t status = 0;
  if (id == 0)
    h = entry_points();
  else if (id < j6_scenario_count)
    h = j6_scenarios[id].run(&engine, counted_render, j6_render_stereo);
  else
    status = 1;
  mailbox(J6_MB_HASH_LO) = static_cast<uint32_t>(h);
  mailbox(J6_MB_HASH_HI) = static_cast<uint32_t>(h >> 32);
  mailbox(J6_MB_DONE) = status;
  return 0;
}
