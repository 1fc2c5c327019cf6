// The score format of the player: one command per line, checked completely
// before anything is played, so that a typo on the last line never costs a
// half-written WAV file.
//
//   on NOTE MANUAL [VELOCITY [TAG]]   j6_note_on_tagged (velocity 100, tag 0)
//   off NOTE MANUAL                   j6_note_off
//   offtag TAG                        j6_note_off_tagged
//   drawbar BANK BAR POSITION         j6_drawbar
//   panic | reset                     j6_panic | j6_reset
//   set FIELD VALUE                   writes one host parameter of the record
//   render FRAMES [BLOCK]             j6_render_stereo in calls of BLOCK frames
//   swell VALUE                       the expression pedal, 0..127 (swell.h)
//   keys MASK                         j6_performance_keys: the held performance keys
//   press K | release K               one key more or less held (0..26)
//   octave DELTA                      j6_shift_octave by DELTA (-128..127), the held keys replayed
//   project FILE                      j6_project_apply of a project record (FILE: one token)
//
// A score that uses keys, press, release, octave or project renders
// through j6_performance_render from its first line, so strummed tones
// start on their exact frames.  A project FILE is a 124-byte record or its
// text form (project_text.h), named relative to the score's folder.
//
// `#` starts a comment, blank lines are ignored, tokens are separated by
// spaces or tabs, integers are decimal or 0x-hex.  Note, manual, velocity,
// bank, bar and position must fit in a u8, tag and frames in a u32, a u8
// field's value in 0..255, rock_mix's in 0..65535, BLOCK in 1..65536 (256
// when omitted).  The values are passed to the engine exactly as given: the
// engine's own rules decide what an out-of-range note or position does.
//
// A refusal names the line and the offending token, escaped so that any
// byte of the input prints as plain text (see printable.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "j6_engine.h"
#include "text_lines.h"

enum class score_op : uint8_t {
  note_on,
  note_off,
  note_off_tagged,
  drawbar,
  panic,
  reset,
  set_field,
  render,
  swell,
  keys,
  press,
  release,
  octave,   // arg[0]: the delta as int8_t
  project,  // arg[0]: index into score::project_paths
};

// One host parameter that `set` may write.
struct score_field {
  const char* name;
  uint8_t j6_engine::*u8;    // the field, when it is a byte
  uint16_t j6_engine::*u16;  // the field, when it is a 16-bit word
};
// Every field `set` accepts, in record order.
extern const score_field score_fields[];
extern const size_t score_field_count;

// The largest score the player reads, in bytes: many thousand times a long
// hand-written score, and room for the printed score of the longest MIDI
// file the player reads, which is some eight times as long as the file
// (the printer refuses a score it could not read back).
inline constexpr size_t kScoreMaxBytes = size_t{64} << 20;

struct score_command {
  score_op op;
  uint32_t line;  // 1-based line of the score
  // Operands in the order they are written; for set_field, arg[0] is the
  // index into score_fields and arg[1] the value; for render, arg[0] is
  // FRAMES and arg[1] BLOCK.
  uint32_t arg[4];
};

struct score {
  std::vector<score_command> commands;
  uint64_t total_frames = 0;  // all render commands added up
  bool performance = false;   // some command needs the performance layer
  std::vector<std::string> project_paths;  // as written, one per project command
};

using score_error = text_error;

// Parses the whole text.  On success fills `out` and answers true; on the
// first malformed line fills `err` (line and a reason naming the offending
// token) and answers false, leaving `out` empty.
bool parse_score(std::string_view text, score* out, score_error* err);

// A project path as one score token: a backslash as \\, and a space, a
// tab, '#' and every byte that is not printable ASCII as \xNN, so that any
// path reads back (score_path_from_token) whole.
std::string score_path_token(std::string_view path);
// The path a project token stands for; false with `why` on a broken escape.
bool score_path_from_token(std::string_view token, std::string* path, std::string* why);

// The score as text that parse_score reads back to the same commands,
// each on the line it came from (the lines between are left empty), so
// that the line numbers the player prints stay the same.
std::string print_score(const score& s);

// Carries out one engine command; render, swell and the performance
// commands belong to the player.
void apply_score_command(j6_engine* e, const score_command& c);
