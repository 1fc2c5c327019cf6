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
