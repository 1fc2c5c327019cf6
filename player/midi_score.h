// A MIDI song as a score: each event goes through the MIDI map
// (midi_translate) and every engine call it makes becomes a score line, with
// a render between events for the frames that separate them.  Playing the
// text is playing the song: `j6play SONG.mid` plays exactly this text, and
// `--print-score` prints it.
//
//   note-on           on NOTE MANUAL VELOCITY TAG
//   note-off          offtag TAG
//   drawbar           drawbar BANK BAR POSITION
//   switch, amount    set FIELD VALUE
//   panic             panic
//   expression pedal  swell VALUE
//
// After the song's end (its latest end of track) one more second is
// rendered, so that the release and the effects' tails are heard.
#pragma once

#include <string>

#include "j6_engine.h"
#include "midi_file.h"
#include "midi_map.h"

inline constexpr uint32_t kMidiTailFrames = 44100;

struct midi_score_source {
  std::string origin;    // what the header comment names: the file, escaped
  std::string map_name;  // "the default" or the map file
  std::string project;   // a project path to apply before the song, or empty
};

// `start` is the engine as the song begins (after reset and any project):
// toggles flip from its values.
std::string midi_song_score(const midi_song& song, const midi_map& map, const j6_engine& start,
                            const midi_score_source& source);
