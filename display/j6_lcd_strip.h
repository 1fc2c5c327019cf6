// Refresh-strip planning: groups the dirty rows of a dirty map into strips
// that the display driver sends one transfer each.
//
// Rule: a strip starts at the first dirty row at or after the scan
// position and grows row by row, taking dirty rows and bridging runs of at
// most J6_LCD_STRIP_MAX_GAP clean rows (a short run of clean rows costs
// less to resend than a new transfer); a longer clean run, the last row of
// the frame or J6_LCD_MAX_STRIP rows end it.  A strip always starts and
// ends on a dirty row, so a run of more than J6_LCD_MAX_STRIP dirty rows is
// split, the next strip starting at the next dirty row.
#pragma once

#include <cstdint>

#include "j6_lcd.h"

// Clean rows in a row that a strip may take in between dirty ones.
constexpr unsigned J6_LCD_STRIP_MAX_GAP = 2;

struct j6_lcd_strip {
  uint16_t start;  // first row, always dirty
  uint16_t count;  // rows from start, 1 to J6_LCD_MAX_STRIP; the last is dirty
};

// Plans the strip that holds the first dirty row at or after row `from`.
// Returns false, leaving `strip` untouched, when no dirty row is left.  The
// next strip is found by calling again with from = start + count.
bool j6_lcd_next_strip(const uint8_t dirty[J6_LCD_HEIGHT], unsigned from, j6_lcd_strip* strip);
