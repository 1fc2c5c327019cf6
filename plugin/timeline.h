// The plugin's engine timeline: MIDI events and control changes in, engine
// PCM out, rendered in exactly the calls j6play makes for the same input,
// whatever lengths the host's cycles have.
//
// Two ways of timing, chosen by the plugin's "timing" control:
//
// Device blocks (the default): the instrument's block schedule
// (block_schedule.h).  Blocks of J6_BLOCK_FRAMES frames from frame 0, an
// event taking effect at the first block start at or after its frame.  A
// block is rendered as soon as its start is reached, so the output has no
// delay at all; `j6play --blocks 64` renders the same.
//
// Sample-accurate: every event takes effect on its own frame, rendered in
// the calls j6play makes without --blocks.  The engine's output depends on
// how its frames are split into render calls (the drawbar ramp steps on
// frames 0, 16, 32 of each call, and the summing mode is chosen once per
// call); j6play renders blocks of J6_PLUGIN_BLOCK frames, restarting the
// count at every event.  To make the same calls, the timeline renders a
// block only once it knows every event that could fall inside it, so the
// output runs J6_PLUGIN_BLOCK frames behind the input: the latency the
// plugin reports in that mode.  A MIDI message that makes no engine call
// (an unmapped controller, pitch bend, a note on a silent channel) is
// dropped without a trace there, as the player drops it when it turns a
// song into a score, so that it cuts no block short.
//
#pragma once

#include <cstdint>

#include "block_schedule.h"
#include "j6_engine.h"
#include "j6_performance.h"
#include "midi_map.h"
#include "swell.h"

inline constexpr uint32_t J6_PLUGIN_BLOCK = 256;
// The longest stretch of input one core_advance call may add.
inline constexpr uint32_t J6_PLUGIN_PIECE = 4096;
inline constexpr uint32_t J6_PLUGIN_EVENTS = 8192;
// The last slots of the queue take only messages that end sound
// (midi_ends_sound: note-offs, all notes off, panic), so that a flood of
// other messages, which is dropped first, never costs a note its release:
// 2048 is one release for every note of all 16 channels.
inline constexpr uint32_t J6_PLUGIN_RELEASE_SLOTS = 2048;
inline constexpr uint32_t J6_PLUGIN_RING = J6_PLUGIN_BLOCK + J6_PLUGIN_PIECE;

enum class plugin_timing : uint8_t { blocks = 0, sample_accurate = 1 };

struct plugin_event {
  uint64_t frame;  // engine frame the event takes effect on
  uint32_t port;   // control change: the port index; MIDI: 0
  int32_t value;   // control change: the port's integer value
  uint8_t size;    // MIDI: 1 to 3 bytes; 0 for a control change
  uint8_t data[3];
};

struct plugin_core {
  j6_engine engine;
  j6_performance perf;  // held only for the project record
  midi_map map;         // the player's default map
  midi_state midi;      // held notes, toggle edges and the expression swell
  swell_stage master;   // the master level: a second swell, set from its port
  plugin_timing timing;
  bool changed;  // an event was applied since the flag was last cleared

  plugin_event events[J6_PLUGIN_EVENTS];  // FIFO in frame order
  uint32_t event_head;
  uint32_t event_count;
  uint32_t events_dropped;  // events refused because the FIFO was full, over the
                            // core's whole life (core_init keeps it; it wraps)
  bool front_translated;    // the first event is settled: a port change, or
                            // a MIDI message whose actions are in midi.actions

  uint64_t known;       // input frames received: every event before it is queued
  uint64_t rendered;    // engine frames rendered
  uint64_t grid_start;  // sample-accurate: frame of the last event (or 0), blocks count from it

  int16_t ring[2 * J6_PLUGIN_RING];  // rendered frames, by frame modulo J6_PLUGIN_RING
};

// Power-on state: j6_reset, j6_performance_init, the default MIDI map,
// full swell and master level, device blocks, empty timeline.  `core` may
// hold anything before but events_dropped, which it keeps; it must not move
// afterwards (the MIDI state points at the map).
void core_init(plugin_core* core);
// Starts the timeline again at frame 0 with the sound as it is: releases
// every key, j6_panic, forgets held MIDI notes, toggle edges and the
// swell, drops queued events.  On an engine that has not sounded since
// j6_reset this leaves its record unchanged.
void core_restart(plugin_core* core);

// Replaces the MIDI map from the next event on.  A note held on a channel
// the new map gives no manual ends now (its note-off would no longer reach
// it); toggle edges start afresh.
void core_set_map(plugin_core* core, const midi_map* map);

// Queues a MIDI message (1 to 3 bytes) or a control change at frame
// `frame`, which must not be earlier than `known` nor than the last queued
// event.  Answers false, queuing nothing and counting it in
// events_dropped, when the FIFO is full: for a message that ends sound
// when every slot is taken, for anything else when only the release slots
// are left.
bool core_queue_midi(plugin_core* core, uint64_t frame, const uint8_t* bytes, uint32_t size);
bool core_queue_port(plugin_core* core, uint64_t frame, uint32_t port, int32_t value);

// The frames the output runs behind the input: 0 on device blocks,
// J6_PLUGIN_BLOCK sample-accurate.
uint32_t core_delay(const plugin_core* core);

// Declares every event before frame `known` queued (at most J6_PLUGIN_PIECE
// frames beyond the last call) and renders every block that is now
// certain.  Afterwards `rendered` >= known - core_delay() (device blocks:
// below known + J6_BLOCK_FRAMES; sample-accurate: rendered >= known -
// J6_PLUGIN_BLOCK + 1).
void core_advance(plugin_core* core, uint64_t known);

// The rendered frames from engine frame `from` on, where they lie in the
// ring: interleaved stereo, `*contiguous` frames of them in a row (the
// rest follows at the ring's start).  `from` must lie in [rendered -
// J6_PLUGIN_RING, rendered).
inline const int16_t* core_frames(const plugin_core* core, uint64_t from, uint32_t* contiguous) {
  const auto slot = static_cast<uint32_t>(from % J6_PLUGIN_RING);
  *contiguous = J6_PLUGIN_RING - slot;
  return core->ring + 2 * slot;
}

// Copies `frames` rendered frames starting at engine frame `from`
// (interleaved stereo).  The frames must lie in [rendered - J6_PLUGIN_RING,
// rendered).
void core_read(const plugin_core* core, uint64_t from, uint32_t frames, int16_t* out);
