// Refresh-strip planning over a dirty map.
#include "j6_lcd_strip.h"

bool j6_lcd_next_strip(const uint8_t dirty[J6_LCD_HEIGHT], unsigned from, j6_lcd_strip* strip) {
  unsigned j = from;
  while (j < J6_LCD_HEIGHT && !dirty[j]) ++j;
  if (j >= J6_LCD_HEIGHT) return false;
  unsigned last = j;
  for (unsigned i = j + 1; i < J6_LCD_HEIGHT && i < j + J6_LCD_MAX_STRIP; ++i) {
    if (dirty[i]) {
      last = i;
    } else if (i - last > J6_LCD_STRIP_MAX_GAP) {
      // After a dirty row 10, clean rows 11 and 12 are passed over, and a clean row 13 gives 13 -
      // 10 = 3 and ends the scan.
      break;
    }
  }
  strip->start = static_cast<uint16_t>(j);
  // Clean rows passed over after the last dirty one drop out here.
  strip->count = static_cast<uint16_t>(last - j + 1);
  return true;
}
