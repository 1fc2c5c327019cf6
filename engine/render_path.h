// The specialised path a block takes through the fast render (variants a,
// b and c).  It is a pure function of the engine record and the block
// length, decided once at block start, so a test can ask which path a
// block will take before rendering it and tally that every path is reached.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// How the organ sum is formed.
enum class sum_path : uint8_t {
  shortcut,  // the silent shortcut: zeros, clock, saw crossfade and drawbar ramps only
  steady,    // steady-chord mode, wheel loop outermost over the block
  voices,    // per-voice lists flattened once per block over a per-frame wheel buffer
  general,   // anything else (clock wrap inside the block, a moving saw crossfade,
             // an empty block): the frame-by-frame loop
};

// How a wheel sample is formed for the whole block.
enum class wheel_path : uint8_t {
  sine,   // SAFE organ wheels: the pure sine
  organ,  // shaped organ wheels with their harmonics
  saw,    // saw_blend at 0x7FFF in saw mode: the interpolated saw alone
  blend,  // the crossfade is moving (or off its end points): only the general loop
};

enum class voicing_path : uint8_t {
  safe_b3,    // SAFE, B3: one scaling
  safe_rock,  // SAFE, ROCK
  b3,         // rock_mix stays 0: the B3 part alone
  rock,       // rock_mix stays 0x7FFF: the ROCK part alone
  crossfade,  // rock_mix moves, or B3 and ROCK both sound
};

enum class rotor_path : uint8_t {
  off,    // SAFE with the rotor off or its mix 0: the signal passes on both sides
  light,  // SAFE light rotor
  still,  // full rotor switched off with both rotors stopped: crossover and lines only
  dry,    // full rotor moving without its taps (rotor off and running down, or mix 0)
  full,   // full rotor with its Doppler taps
};

struct render_path {
  sum_path summing;
  wheel_path wheels;
  voicing_path voicing;
  rotor_path rotor;
  bool scanner_wet;  // the scanner's wet path may run (else its dry path all block)
  bool echo;         // delay_mix non-zero
  bool reverb;       // reverb_type and reverb_mix non-zero
  bool percussion;   // the percussion sounds at block start (else it is idle all block)
};

render_path classify_block(const j6_engine* e, uint32_t frames);
