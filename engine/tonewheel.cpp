#include "tonewheel.h"

uint8_t wheel_for_bar(uint8_t note, uint8_t drawbar) {
  int n = note + b3_offset[drawbar];
  if (drawbar == 0 && n <= 35) n += 12;  // keys up to 47 play the 16' bar at 8' pitch
  while (n > 114) n -= 12;
  while (n < 24) n += 12;
  return static_cast<uint8_t>(n - 24);
}

uint8_t j6_tonewheel_index(uint8_t note, uint8_t drawbar) {
  return drawbar > 8 ? 0 : wheel_for_bar(note, drawbar);
}

int32_t wheel_sample(const j6_engine* e, uint8_t w) {
  const uint32_t p = e->wheel_phase[w];
  const int32_t b = e->saw_blend;
  int32_t o = 0;
  if (b != 0x7FFF) {
    o = j6_sine[p >> 21];
    if (e->safe == 0) {
      const uint32_t inc = e->wheel_inc[w];
      if (inc <= 0x3FFFFFFFu) {  // second harmonic below half the sample rate
        o += j6_sine[(p >> 20) & 2047] * j6_wheel_even[w] / 288;
        if (inc <= 0x2AAAAAA9u) o += j6_sine[((p >> 21) * 3) & 2047] * j6_wheel_odd[w] / 380;
      }
      o = o * j6_wheel_gain[w] / 256;
    }
    if (b == 0) return o;
  }
  const int32_t s = saw_shape(j6_saw_lut[e->saw_band[w]], p);
  if (b == 0x7FFF) return s;
  // (s - o) * b stays within 32 bits for every reachable pair; 64 bits keeps
  // it defined for any pair.
  return o + static_cast<int32_t>((static_cast<int64_t>(s - o) * b) >> 15);
}

int32_t shared_wheel_sample(j6_engine* e, uint8_t w) {
  const uint32_t c = e->clock;
  if (e->wheel_stamp[w] == c) return e->wheel_value[w];
  wheel_sync(e, w);
  const int32_t v = wheel_sample(e, w);
  e->wheel_stamp[w] = c;
  e->wheel_value[w] = v;
  return v;
}
