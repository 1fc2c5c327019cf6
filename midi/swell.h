// The swell: the expression pedal as a gain on the rendered output.  It
// runs after the engine's render, on the 16-bit PCM, with the master-gain
// product j6_master_gain_exact, so at full swell every sample is the
// engine's own, bit for bit.  A new pedal value sets a target; the gain
// moves toward it by `ramp` once per frame (both samples of a frame get the
// same gain), so a pedal thrown fast does not click.
//
// Scaling: pedal value v in 0..127 gives the Q15 target v * 32767 / 127
// (127 is exactly 32767, 0 is silence).  j6_master_gain_exact(pcm, gain)
// stays inside int16 for every gain up to 32767, so no saturation is needed.
//
// Real-time safe: no allocation, no lock, no I/O.
#pragma once

#include <cstdint>

inline constexpr uint16_t kSwellFull = 0x7FFF;
// ramp's divisor: about 1/256 of the remaining gap per frame, so a full
// swing settles within some 60 ms and the first step is 128 of 32767.
inline constexpr uint32_t kSwellRampDivisor = 256;

struct swell_stage {
  uint16_t gain_q15;    // applied to the last frame processed
  uint16_t target_q15;  // where the pedal is
};

constexpr uint16_t swell_target_for_pedal(uint8_t value) {
  return static_cast<uint16_t>((value > 127 ? 127u : value) * 32767u / 127u);
}

// Full swell, at rest.
void swell_init(swell_stage* s);
// A new pedal position (0..127); the gain moves there while processing.
void swell_set_pedal(swell_stage* s, uint8_t value);
// Scales `frames` interleaved stereo frames in place.
void swell_process(swell_stage* s, int16_t* pcm, uint32_t frames);
