// Space stage: echo and reverb added to the stereo pair in place.
#pragma once

#include <cstdint>

#include "j6_engine.h"

struct space_params {
  int32_t echo_delay;   // delay_time * 140 + 1400
  int32_t damp_div;     // reverb_damp / 14 + 2
  int32_t feedback;     // min(232, base + reverb_decay / 2)
  uint32_t damp_recip;  // 65536 / damp_div
  uint8_t delay_tone;
  uint8_t reverb_type;
};

void space_setup(const j6_engine* e, space_params* p);

void space_process(j6_engine* e, int32_t* left, int32_t* right, const space_params* p);
