// The MIDI a score amounts to under the default MIDI map: each engine
// command of the score becomes the one MIDI message that makes exactly that
// call, at the frame the score reaches it.  A `set` with no such message
// becomes a move of the plugin control named like the field, for the host
// to make at that frame.  Anything else without a MIDI form (or a render
// with a block other than the default) is refused with its line, so a
// fixture cannot silently test less than it says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct timed_midi {
  uint64_t frame;
  uint32_t size;
  uint8_t bytes[3];
};

struct control_move {
  uint64_t frame;
  std::string symbol;  // the plugin control, named like the engine field
  float value;
};

struct score_midi {
  std::vector<timed_midi> events;
  std::vector<control_move> moves;
  uint64_t frames = 0;  // every render added up
};

bool score_to_midi(const std::string& path, score_midi* out, std::string* why);

// The control change that makes exactly the one call `want` (a drawbar,
// set_field, swell or panic action) under the default map, asking the
// map's own translation; false when there is none.
struct midi_action;
bool control_message_for(const midi_action& want, uint8_t* message);

// A MIDI file as a host sends it to the plugin: its messages as timed
// events, then one at the song's end that sets the drive to the value the
// song's messages leave it at on `sound` (the power-on sound when null).
// j6play renders the second after a song's end as a render call of its
// own, and sample-accurate timing starts a new block only at an engine
// call: the marker makes one that changes nothing (on device blocks it
// changes nothing at all).
struct j6_project;
struct song_midi {
  std::vector<timed_midi> events;  // the marker last
  uint64_t end_frame = 0;          // the song's end, where the marker lies
  uint32_t inert = 0;              // messages that make no engine call
};
bool song_to_midi(const std::string& path, const j6_project* sound, song_midi* out, std::string* why);
