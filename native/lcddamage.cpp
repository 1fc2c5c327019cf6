// lcddamage: drives the LCD row-damage detector through a fixed scenario on
// a zero-filled frame and checks that the dirty rows plan into bounded
// refresh strips that cover exactly the rows the detector marked.
#include "host_checks.h"

#include <cstdint>
#include <cstdio>

#include "j6_lcd.h"
#include "j6_lcd_strip.h"

static j6_lcd_state state;
static uint16_t frame[J6_LCD_HEIGHT][J6_LCD_WIDTH];
static uint8_t dirty[J6_LCD_HEIGHT];

// Plans the refresh strips over `dirty` as the display driver does and
// returns how many dirty rows they hold.
static unsigned rows_covered() {
  unsigned n = 0;
  j6_lcd_strip strip;
  for (unsigned from = 0; j6_lcd_next_strip(dirty, from, &strip);) {
    const unsigned start = strip.start;
    const unsigned count = strip.count;
    assert(start<J6_LCD_HEIGHT && count && count<=J6_LCD_MAX_STRIP);
    assert(start+count<=J6_LCD_HEIGHT);
    for (unsigned r = start; r < start + count; ++r) n += dirty[r] ? 1u : 0u;
    from = start + count;
  }
  return n;
}

int main() {
  // The first call on a zeroed state is a full refresh.
  assert(j6_lcd_detect_damage(&state,frame,dirty)==240);
  assert(rows_covered()==240);
  assert(j6_lcd_detect_damage(&state,frame,dirty)==0);

  frame[77][32] = 0xBEEF;
  assert(j6_lcd_detect_damage(&state,frame,dirty)==1);
  assert(dirty[77] && rows_covered()==1);

  // Rows 78 and 81 share one strip of four rows (two clean rows bridged);
  // row 200 gets a strip of its own.
  frame[78][32] = 0x1234;
  frame[81][50] = 0x4321;
  frame[200][20] = 5;
  assert(j6_lcd_detect_damage(&state,frame,dirty)==3);
  assert(rows_covered()==3);
  assert(j6_lcd_detect_damage(&state,frame,dirty)==0);

  // Five calls so far; the 65th of the program falls in this loop and is
  // the periodic full refresh.
  for (int k = 0; k < 90; ++k) {
    const int count = j6_lcd_detect_damage(&state, frame, dirty);
    if (count != 0) {
      assert(count==240);
      assert(rows_covered()==240);
    }
  }

  // 120 dirty rows, every other one: strips 0-114, 116-230 and 232-238.
  for (unsigned r = 0; r < J6_LCD_HEIGHT; r += 2) frame[r][r / 2] ^= 1u;
  assert(j6_lcd_detect_damage(&state,frame,dirty)==120);
  assert(rows_covered()==120);

  std::printf("PASS: V3.7 LCD row-damage detection, full refresh, bounded spans\n");
  return 0;
}
