// Row-damage detection: one hash per row, compared with the previous call's.
#include "j6_lcd.h"

int j6_lcd_detect_damage(j6_lcd_state* state, const uint16_t frame[][J6_LCD_WIDTH],
                         uint8_t dirty[J6_LCD_HEIGHT]) {
  const bool full = state->primed == 0 || state->frames % J6_LCD_FULL_REFRESH_PERIOD == 0;
  int count = 0;
  for (unsigned r = 0; r < J6_LCD_HEIGHT; ++r) {
    const uint32_t h = j6_lcd_row_hash(frame[r]);
    const bool changed = full || h != state->row_hash[r];
    dirty[r] = changed ? 1 : 0;
    // The new hash is stored even for a row reported dirty, so a caller that fails to send that
    // row is not told again until its hash changes or a full refresh comes.
    state->row_hash[r] = h;
    count += changed ? 1 : 0;
  }
  state->primed = 1;
  state->frames += 1u;
  return count;
}
