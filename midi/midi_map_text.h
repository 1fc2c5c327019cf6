// The MIDI map's text form: what `j6play --midi-map` prints and what
// `--midi-map FILE` reads, one entry a line.
//
//   notes CHANNEL MANUAL                              MANUAL: upper, lower, pedal or off
//   cc CHANNEL CONTROLLER TARGET [reversed] [toggle|momentary]
//
// CHANNEL is 1..16 (or `any` on a cc line), CONTROLLER 0..127, numbers
// decimal or 0x-hex; `#` starts a comment.  A file replaces the whole
// default map: a channel without a `notes` line plays nothing.  `toggle`
// and `momentary` apply to switch targets (momentary when neither is
// given), `reversed` to every target but the commands.
#pragma once

#include <string>
#include <string_view>

#include "midi_map.h"
#include "text_lines.h"

// The map in the form parse_midi_map reads, with a comment header that
// lists every target and its range.
std::string print_midi_map(const midi_map& map);

// Parses a whole map text.  On the first refused line fills `err` (line
// and reason) and answers false, leaving `out` as the default map.
bool parse_midi_map(std::string_view text, midi_map* out, text_error* err);
