// From the engine's 44100 Hz to the host's rate.  At 44100 Hz the host's
// output is the timeline's PCM itself, each sample x written as x / 32768
// (exact in float).  At any other rate libsamplerate converts the engine's
// output: the engine keeps running at 44100 Hz, so the organ sounds the
// same at every host rate, and only the conversion is not bit-exact.
//
// The latency in host frames covers the timeline's delay (core_delay) and,
// when converting, the input the converter holds back before it answers.
#pragma once

#include <cstdint>

#include "timeline.h"

typedef struct SRC_STATE_tag SRC_STATE;

struct rate_bridge {
  uint32_t host_rate;
  uint32_t latency;     // host frames from input to output
  uint32_t hold;        // host frames the converter owes at worst (0 at 44100 Hz)
  uint32_t piece;       // host frames per core_advance call
  SRC_STATE* src;       // null at 44100 Hz
  uint64_t pushed;      // engine frames handed to the converter
  float* fifo;          // converted frames, interleaved, by frame modulo fifo_frames
  uint32_t fifo_frames;
  uint64_t produced;    // converted frames made so far
  float* in_scratch;    // one block of engine frames as float
  float* out_scratch;   // the converter's answer to it
  uint32_t out_scratch_frames;
  uint64_t underruns;   // host frames answered with silence because nothing was converted yet
};

// Allocates whatever the rate needs (nothing at 44100 Hz), for a timeline
// delay of `delay` engine frames.  Answers false, holding nothing, when the
// rate is unusable or memory runs out.
bool bridge_open(rate_bridge* b, double host_rate, uint32_t delay);
void bridge_close(rate_bridge* b);
// Back to host frame 0 with an empty converter, for a timeline delay of
// `delay` (0 .. J6_PLUGIN_BLOCK) engine frames; no allocation.
void bridge_restart(rate_bridge* b, uint32_t delay);

// The engine frame that host frame `host_frame` falls on: floor(h * 44100 / rate).
inline uint64_t bridge_engine_frame(const rate_bridge* b, uint64_t host_frame) {
  return b->src == nullptr ? host_frame : host_frame * J6_SAMPLE_RATE / b->host_rate;
}

// Writes host frames [from, from + frames) into left and right; the core
// must have been advanced to bridge_engine_frame(from + frames) and frames
// must not exceed b->piece.
void bridge_output(rate_bridge* b, const plugin_core* core, uint64_t from, uint32_t frames, float* left,
                   float* right);
