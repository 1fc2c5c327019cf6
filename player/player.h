// Plays a parsed score on an engine and reports what it rendered: one line
// per render command and a closing total, each with the FNV-1a 64 of the
// PCM (samples as two bytes little-endian) and of the whole engine record.
// All audio comes from the render function it is given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "atomic_file.h"
#include "j6_engine.h"
#include "j6_performance.h"
#include "midi_map.h"
#include "score.h"

using render_fn = midi_render_fn;

struct play_totals {
  uint64_t frames = 0;
  uint64_t pcm_hash = 0;
  uint64_t state_hash = 0;
};

// What a score is played with.
struct play_setup {
  render_fn render;                                   // for scores without performance commands
  j6_performance* perf;                               // the layer's record, initialised by play_score
  const std::vector<j6_project>* projects = nullptr;  // loaded, one per project path of the score
  // 0: every render command renders in calls of its own BLOCK, and every
  // other command acts between two frames.  N: the device's block schedule
  // (block_schedule.h) with blocks of N frames: the engine renders calls of
  // N frames from frame 0 whatever the score says, and a command takes
  // effect at the first block start at or after the frame it stands at.
  uint32_t blocks = 0;
};

// Resets `e`, carries out every command of `s` in order and returns the
// totals.  Every rendered block passes through the swell stage, at full
// (the identity) until a `swell` command moves it.  Prints "render LINE FRAMES pcm=H state=H" after each render
// command and "total frames=N pcm=H state=H" at the end to `lines`; appends
// the rendered samples as little-endian bytes to `pcm_out` when not null.
// A score with performance commands renders through j6_performance_render,
// whose engine render is the program's j6_render_stereo.
// On the block schedule a render line's pcm= covers its own frames and its
// state= is the engine after the block that holds its last frame (a line
// of 0 frames renders nothing); the last block is rendered whole, and the
// frames past the score's end are left out of every hash and of pcm_out.
play_totals play_score(const score& s, j6_engine* e, const play_setup& setup, FILE* lines, atomic_file* pcm_out);
// The same without performance commands and projects.
play_totals play_score(const score& s, j6_engine* e, render_fn render, FILE* lines, atomic_file* pcm_out);
