// The instrument's block schedule, the one rule the device, the plugin and
// `j6play --blocks N` all play by.
//
// The firmware renders fixed blocks of J6_BLOCK_FRAMES frames, counted from
// frame 0 of the run: block k covers frames [k * N, (k + 1) * N) and is
// always one render call of N frames.  An event (a key, a controller, a
// knob) that arrives while a block plays takes effect at the next block
// start; one that arrives exactly on a block start takes effect on that
// block.  So every render call has the same length and starts on the same
// frame whatever the events are, and the output depends only on which
// block each event falls into.
//
// Why 64 frames (1.45 ms at 44100 Hz):
//  - it is a multiple of 16, so the drawbar ramp steps and the light
//    rotor's speed steps, which the engine takes on frames 0, 16, 32, ...
//    of every call, fall on the same frames of absolute time;
//  - an event waits at most 63 frames (1.43 ms), and from a key to its
//    sound on the device is at most two blocks (2.9 ms) with the output
//    double-buffered;
//  - the engine's block setup (voice lists, headroom, space and voicing
//    constants) is paid once per block: halving the block doubles it.
// The plugin renders each block as soon as its start is reached, so at the
// engine's rate it reports no latency at all.
#pragma once

#include <cstdint>

inline constexpr uint32_t J6_BLOCK_FRAMES = 64;

// The frame an event at `frame` takes effect on: the first block start at
// or after it, for blocks of `block` frames (block >= 1).
constexpr uint64_t block_start_for(uint64_t frame, uint32_t block = J6_BLOCK_FRAMES) {
  return (frame + block - 1) / block * block;
}
