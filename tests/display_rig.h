// A display for the detector tests: state, frame and dirty map together,
// the frame kept on the heap (115200 bytes), and the test's own call count.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "j6_lcd.h"

struct lcd_rig {
  j6_lcd_state state{};
  uint16_t frame[J6_LCD_HEIGHT][J6_LCD_WIDTH]{};
  uint8_t dirty[J6_LCD_HEIGHT]{};
  unsigned calls = 0;  // detections so far, counted here, not read from the state

  int detect() {
    ++calls;
    return j6_lcd_detect_damage(&state, frame, dirty);
  }
};

inline std::unique_ptr<lcd_rig> make_lcd_rig() { return std::make_unique<lcd_rig>(); }
