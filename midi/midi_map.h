// The MIDI map: how channel messages play the engine.  The player and the
// plugin both answer MIDI through this code, so the same bytes always make
// the same engine calls.
//
// Notes.  Each of the 16 channels plays one manual or nothing.  A note-on
// starts j6_note_on_tagged(note, manual, velocity, midi_note_tag(channel,
// note)); a note-off, or a note-on with velocity 0, is
// j6_note_off_tagged with the same tag, so channels never release each
// other's notes and a key struck twice before its release is released
// whole.  More held notes than the engine has voices is the engine's voice
// stealing.  Aftertouch, program change, channel pressure and pitch bend
// are ignored.
//
// Controllers.  An entry maps (channel or any, controller) to a target.
// Every entry that matches a control change acts, in map order.
//  - Continuous targets (drawbars, effect amounts) take the value 0..127
//    scaled to the target's range, rounded to nearest:
//    lo + (v * (hi - lo) + 63) / 127.  `reversed` reads 127 - v first,
//    for faders that send 127 with the bar pushed in.
//  - Switch targets are on at 64 and above (below 64 with `reversed`).
//    `momentary`: the target follows the controller; `toggle`: each move
//    from below 64 to 64 or above flips the target's current value.
//  - The swell is the expression pedal: a gain on the rendered output
//    (swell.h), full at 127.
//  - Command targets act on any value: all notes off (releases the notes
//    started on the channel the message came on), reset all controllers
//    (the swell back to full and the toggles' edge memory cleared;
//    drawbars and effect settings are the sound and stay), and panic
//    (j6_panic: every voice and effect tail stops at once).
//  - A toggle reads the target's value as it was before the message.
//
// Real-time rules: nothing in this header allocates, locks, or does file
// or console I/O; every record is fixed-size and owned by the caller.
// Printing and parsing the map's text form live in midi_map_text.h.
#pragma once

#include <cstdint>

#include "j6_engine.h"
#include "swell.h"

inline constexpr uint8_t kMidiChannels = 16;
inline constexpr uint8_t kMidiDrumChannel = 10;  // 1-based, as players count
inline constexpr uint8_t kMidiAnyChannel = 0;    // an entry that matches every channel
inline constexpr uint32_t kMidiMapMaxEntries = 256;
inline constexpr uint8_t kMidiManualOff = 0xFF;  // a channel that plays nothing

// Tags 1..27 belong to the performance keys; MIDI notes use their own range.
inline constexpr uint32_t kMidiTagBase = 0x100;
constexpr uint32_t midi_note_tag(uint8_t channel0, uint8_t note) {
  return kMidiTagBase + (static_cast<uint32_t>(channel0 & 15u) << 7) + (note & 127u);
}

enum class midi_target_kind : uint8_t { drawbar, continuous, toggleable, swell, command };
enum class midi_command : uint8_t { none, all_notes_off, reset_controllers, panic };

// One target a controller can drive.  Field targets write one parameter
// byte of the engine record; drawbar targets call j6_drawbar.
struct midi_target {
  const char* name;
  midi_target_kind kind;
  uint8_t j6_engine::*field;  // continuous and switch targets
  uint8_t lo, hi;             // continuous: the range; switch: off and on values
  uint8_t bank, bar;          // drawbar targets
  midi_command command;
};
// Every target, drawbars first (upper, lower, pedal; bar 1 is 16', bar 9 is 1').
extern const midi_target midi_targets[];
extern const uint32_t midi_target_count;

inline constexpr uint8_t kMidiReversed = 1u << 0;
inline constexpr uint8_t kMidiToggle = 1u << 1;  // switches; without it, momentary

struct midi_map_entry {
  uint8_t channel;     // 1..16, or kMidiAnyChannel
  uint8_t controller;  // 0..127
  uint8_t target;      // index into midi_targets
  uint8_t flags;       // kMidiReversed, kMidiToggle
};

struct midi_map {
  uint8_t manual[kMidiChannels];  // per channel (index 0 is channel 1): 0..2 or kMidiManualOff
  uint32_t count;
  midi_map_entry entries[kMidiMapMaxEntries];
};

// The default map: channel 1 upper, 2 lower, 3 pedal, the drum channel 10
// nothing, every other channel the upper manual; each manual's drawbars on
// controllers 12..20 of its own channel; on any channel the modulation
// wheel (1) the rotor speed, 11 the swell, 70 drive, 80 rotor on/off,
// 81 percussion on/off, 82 percussion third harmonic, 91 reverb mix,
// 93 vibrato/chorus mode, 94 echo mix, 120 panic, 121 reset all
// controllers, 123 all notes off.
void midi_map_default(midi_map* map);

// ---- translating messages ------------------------------------------------------

// One engine call that a message amounts to.
enum class midi_op : uint8_t { note_on, note_off_tagged, drawbar, set_field, panic, swell };
struct midi_action {
  midi_op op;
  uint8_t note, manual, velocity;  // note_on
  uint32_t tag;                    // note_on, note_off_tagged
  uint8_t bank, bar, value;        // drawbar (bank, bar, position); set_field and swell (value)
  uint8_t j6_engine::*field;       // set_field
};

// The most actions one message can make: every entry, or all notes off on
// a channel with every note held.
inline constexpr uint32_t kMidiMaxActions = kMidiMapMaxEntries + 128;

// What the map remembers between messages.
struct midi_state {
  const midi_map* map;
  uint32_t held[kMidiChannels][4];                // bit n: note n started and not released
  uint8_t switch_high[kMidiMapMaxEntries];        // per entry: last value was on (toggle edges)
  swell_stage swell;                              // the expression pedal's gain
  uint32_t action_count;                          // actions of the last translation
  midi_action actions[kMidiMaxActions];
};

// A fresh state: nothing held, swell at full.  `map` must outlive `st`.
void midi_state_init(midi_state* st, const midi_map* map);

// Translates one message (status byte first; 1..3 bytes; anything but a
// complete channel message is ignored) into st->actions.  `engine` is only
// read, for the current value a toggle flips.  Updates the held notes and
// toggle edges; returns the number of actions.
uint32_t midi_translate(midi_state* st, const j6_engine* engine, const uint8_t* bytes, uint32_t size);

// Whether a message ends sound: a note-off (or a note-on with velocity 0),
// or a control change that `map` gives to all notes off or panic on its
// channel.  Queues that must drop messages keep these first, so that a
// flood never leaves a note sounding.
bool midi_ends_sound(const midi_map* map, const uint8_t* bytes, uint32_t size);

// Carries out one action: the engine call, or the swell's new target.
void midi_do_action(midi_state* st, j6_engine* engine, const midi_action& a);

// midi_translate, then every action in order.
void midi_apply(midi_state* st, j6_engine* engine, const uint8_t* bytes, uint32_t size);

// ---- rendering with events -----------------------------------------------------

using midi_render_fn = void (*)(j6_engine* e, int16_t* out, uint32_t frames);

// A message at a frame of the block being rendered.
struct midi_event {
  uint32_t frame;  // 0..frames; events are in frame order
  uint32_t size;   // 1..3
  uint8_t bytes[3];
};

// Renders `frames` stereo frames into `out` with `render`, split at the
// exact frame of each event: frames before an event's frame are rendered
// (and swelled) before the event is applied.  An event whose frame lies
// before the previous event's is applied at the previous one's; one past
// the block, at its end.  The swell stage runs over everything rendered.
void midi_render_split(midi_state* st, j6_engine* engine, midi_render_fn render, const midi_event* events,
                       uint32_t event_count, int16_t* out, uint32_t frames);
