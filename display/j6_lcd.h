// LCD row-damage detector: finds which rows of the 240 x 240 frame changed
// since the previous refresh, so that only those rows go to the panel.
//
// Contract: a row counts as changed when its 32-bit row hash differs from
// the hash stored at the previous call.  That is a hash comparison, not a
// pixel comparison, and it is no guarantee: two different rows can hash
// alike, and such a change goes unseen until the next full refresh.  Every
// call whose frame counter is a multiple of J6_LCD_FULL_REFRESH_PERIOD (the
// first call, then every 64th: calls 1, 65, 129, ...) marks every row dirty,
// which bounds how long a collision, or a panel that lost its contents,
// can leave stale pixels on screen.
//
// A change of a single pixel in a row can never collide: each step of the
// hash, h -> (h ^ pixel) * 16777619, is a bijection of h for a fixed pixel
// (the multiplier is odd), so a different pixel gives a different state and
// the remaining steps keep it different.  Two or more changed pixels in one
// row can collide.
//
// Row hash: FNV-1a 32 over the row's 240 pixels taken as 16-bit units (the
// whole pixel is XORed in, zero-extended, then multiplied modulo 2^32).
#pragma once

#include <cstdint>

constexpr unsigned J6_LCD_WIDTH = 240;   // pixels per row, 16 bits each
constexpr unsigned J6_LCD_HEIGHT = 240;  // rows per frame, row 0 first
// The most rows one refresh strip may cover (see j6_lcd_strip.h).
constexpr unsigned J6_LCD_MAX_STRIP = 115;
// Every call whose completed-call count is a multiple of this is a full refresh.
constexpr uint32_t J6_LCD_FULL_REFRESH_PERIOD = 64;

// The call counter wraps modulo 2^32; the refresh cadence survives the wrap
// only because the period divides 2^32.
static_assert((J6_LCD_FULL_REFRESH_PERIOD & (J6_LCD_FULL_REFRESH_PERIOD - 1)) == 0,
              "the full-refresh period must be a power of two");

constexpr uint32_t J6_LCD_HASH_BASIS = 0x811C9DC5u;
constexpr uint32_t J6_LCD_HASH_PRIME = 16777619u;

// Damage state, one per display, owned by the caller.  It must start
// zero-filled; zero-filling it again forces the next call to be a full
// refresh.
struct j6_lcd_state {
  uint32_t row_hash[J6_LCD_HEIGHT];  // hash of each row at the previous call
  uint32_t frames;                   // completed calls, wraps modulo 2^32
  uint8_t primed;                    // 0 until the first call stored hashes
};

// FNV-1a 32 of one row of J6_LCD_WIDTH pixels.  The loop is unrolled
// because its body is only load, XOR and multiply: rolled, the loop's own
// count, compare and branch double the instructions spent per pixel.
constexpr uint32_t j6_lcd_row_hash(const uint16_t* row) {
  uint32_t h = J6_LCD_HASH_BASIS;
#pragma GCC unroll 8
  for (unsigned c = 0; c < J6_LCD_WIDTH; ++c) h = (h ^ row[c]) * J6_LCD_HASH_PRIME;
  return h;
}

// Called once per display refresh, before the dirty rows are sent.  Writes
// the whole dirty map (1 = send the row, 0 = unchanged), stores every row's
// hash in `state` and returns the number of dirty rows, 0 to J6_LCD_HEIGHT.
// One pass over the frame; the frame is only read.
int j6_lcd_detect_damage(j6_lcd_state* state, const uint16_t frame[][J6_LCD_WIDTH],
                         uint8_t dirty[J6_LCD_HEIGHT]);
