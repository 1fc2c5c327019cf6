/*
 * Turns a parsed song into score text in a single pass. Each event is translated against a private
 * copy of the engine, and the resulting actions are applied to that copy and written out as lines.
 * A running frame position decides how much rendering separates them.
 */
#include "midi_score.h"

#include <memory>

#include "score.h"

namespace {

// The caller appends the result unchecked, so a field set by an action has to be in score_fields.
const char* field_name(uint8_t j6_engine::*field) {
  for (size_t i = 0; i < score_field_count; ++i)
    if (score_fields[i].u8 == field) return score_fields[i].name;
  return nullptr;  // every map target is a score field; the test of the map says so
}

// Appended piece by piece: GCC 12 warns falsely on chains of string +.
void line(std::string* out, const char* word, std::initializer_list<uint64_t> args) {
  *out += word;
  for (uint64_t a : args) {
    *out += ' ';
    *out += std::to_string(a);
  }
  *out += '\n';
}

void render(std::string* out, uint64_t frames) {
  while (frames > 0) {
    // Each line's count must fit 32 bits: 5000000000 frames become 4294967295 and then 705032705.
    // Zero frames write no line, so events on one frame follow each other directly.
    const uint64_t n = frames > UINT32_MAX ? UINT32_MAX : frames;
    line(out, "render", {n});
    frames -= n;
  }
}

}  // namespace

std::string midi_song_score(const midi_song& song, const midi_map& map, const j6_engine& start,
                            const midi_score_source& source) {
  std::string out = "# score of ";
  out += source.origin;
  line(&out, ": format", {song.format});
  // Drops the newline that line() added, so the header continues on the same line.
  out.pop_back();
  out += song.tracks == 1 ? ", 1 track, " : ", " + std::to_string(song.tracks) + " tracks, ";
  out += std::to_string(song.events.size());
  out += " channel events, ";
  out += std::to_string(song.end_frame);
  out += " frames\n# MIDI map: ";
  out += source.map_name;
  out += '\n';
  if (!source.project.empty()) {
    out += "project ";
    out += source.project;
    out += '\n';
  }

  // The engine as the translation sees it, for the values toggles flip.
  auto shadow = std::make_unique<j6_engine>(start);
  auto st = std::make_unique<midi_state>();
  midi_state_init(st.get(), &map);
  uint64_t at = 0;
  for (const midi_file_event& ev : song.events) {
    const uint32_t n = midi_translate(st.get(), shadow.get(), ev.bytes, ev.size);
    // `at` stays put here, so the frames carry over: a silent event at 100 and a sounding one at
    // 250 give one render of 250.
    if (n == 0) continue;
    render(&out, ev.frame - at);
    at = ev.frame;
    for (uint32_t i = 0; i < n; ++i) {
      const midi_action& a = st->actions[i];
      // Applied before the next event is translated, so a second press of a toggle starts from the
      // flipped value.
      midi_do_action(st.get(), shadow.get(), a);
      switch (a.op) {
        case midi_op::note_on: line(&out, "on", {a.note, a.manual, a.velocity, a.tag}); break;
        case midi_op::note_off_tagged: line(&out, "offtag", {a.tag}); break;
        case midi_op::drawbar: line(&out, "drawbar", {a.bank, a.bar, a.value}); break;
        case midi_op::set_field:
          out += "set ";
          out += field_name(a.field);
          line(&out, "", {a.value});
          break;
        case midi_op::panic: out += "panic\n"; break;
        case midi_op::swell: line(&out, "swell", {a.value}); break;
      }
    }
  }
  // The subtraction is unsigned: no event may lie past end_frame.
  render(&out, song.end_frame - at);
  out += "# one second more for the release and the effects' tails\n";
  render(&out, kMidiTailFrames);
  return out;
}
