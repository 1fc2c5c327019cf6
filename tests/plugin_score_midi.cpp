/*
 * Finds MIDI for engine calls by trial: a candidate message goes through the map's own translation
 * and counts only if the single action that comes out equals the wanted one. score_to_midi walks a
 * parsed score, builds the wanted action for each command and stamps it with the frames rendered
 * so far. song_to_midi starts from finished messages instead and replays them on a shadow engine
 * to learn the final drive. The maps, engines and MIDI states are function-local statics, set up
 * again before use, so nothing carries over between calls, but two calls must not overlap.
 */
#include "plugin_score_midi.h"

#include <fstream>
#include <sstream>

#include "j6_performance.h"
#include "midi_file.h"
#include "midi_map.h"
#include "score.h"

namespace {

bool fail(std::string* why, const std::string& path, uint32_t line, const std::string& reason) {
  *why = path + ":" + std::to_string(line) + ": " + reason;
  return false;
}

// Compares only the members that the op gives a meaning to, so leftovers in the others cannot
// spoil a match. An op without a case here never matches.
bool same_action(const midi_action& a, const midi_action& b) {
  if (a.op != b.op) return false;
  switch (a.op) {
    case midi_op::note_on:
      return a.note == b.note && a.manual == b.manual && a.velocity == b.velocity && a.tag == b.tag;
    case midi_op::note_off_tagged:
      return a.tag == b.tag;
    case midi_op::drawbar:
      return a.bank == b.bank && a.bar == b.bar && a.value == b.value;
    case midi_op::set_field:
      return a.field == b.field && a.value == b.value;
    case midi_op::swell:
      return a.value == b.value;
    case midi_op::panic:
      return true;
  }
  return false;
}

// Whether `m` makes exactly the one call `want` under the default map.
bool makes_exactly(const midi_map& map, const j6_engine& engine, const uint8_t* m, const midi_action& want) {
  // Starting from a fresh state for each candidate keeps one trial from influencing the next. A
  // message that yields two actions is rejected even if the first is the wanted one.
  static midi_state st;
  midi_state_init(&st, &map);
  return midi_translate(&st, &engine, m, 3) == 1 && same_action(st.actions[0], want);
}

// The control change that makes exactly `want`, found by asking the map's
// own translation about every channel, controller and value.
bool control_for(const midi_map& map, const j6_engine& engine, const midi_action& want, uint8_t* m) {
  // Up to 16 * 128 * 128 = 262144 trials. The first hit wins, so the lowest channel, then
  // controller, then value is chosen; `m` is written only on a hit.
  for (int ch = 0; ch < 16; ++ch)
    for (int cc = 0; cc < 128; ++cc)
      for (int v = 0; v < 128; ++v) {
        const uint8_t msg[3] = {static_cast<uint8_t>(0xB0 | ch), static_cast<uint8_t>(cc), static_cast<uint8_t>(v)};
        if (makes_exactly(map, engine, msg, want)) {
          m[0] = msg[0];
          m[1] = msg[1];
          m[2] = msg[2];
          return true;
        }
      }
  return false;
}

}  // namespace

bool control_message_for(const midi_action& want, uint8_t* message) {
  static midi_map map;
  midi_map_default(&map);
  static j6_engine engine;
  j6_reset(&engine);
  return control_for(map, engine, want, message);
}

bool score_to_midi(const std::string& path, score_midi* out, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  score s;
  score_error err;
  if (!parse_score(text.str(), &s, &err)) return fail(why, path, err.line, err.reason);

  static midi_map map;
  midi_map_default(&map);
  static j6_engine engine;  // what toggles would read; the default map has none
  j6_reset(&engine);

  *out = score_midi{};
  // From here on a refused line returns with `out` holding what was converted before it.
  for (const score_command& c : s.commands) {
    timed_midi m{out->frames, 3, {0, 0, 0}};
    midi_action want{};
    bool control = true;
    switch (c.op) {
      case score_op::render:
        if (c.arg[1] != 256) return fail(why, path, c.line, "the plugin renders in blocks of 256 only");
        if (c.arg[0] == 0) return fail(why, path, c.line, "render 0 has no MIDI form");
        // A render emits nothing and only moves the clock: after renders of 256 and 512 frames the
        // next command is stamped 768.
        out->frames += c.arg[0];
        continue;
      case score_op::note_on: {
        want.op = midi_op::note_on;
        want.note = static_cast<uint8_t>(c.arg[0]);
        want.manual = static_cast<uint8_t>(c.arg[1]);
        want.velocity = static_cast<uint8_t>(c.arg[2]);
        want.tag = c.arg[3];
        // The tag carries channel and note above kMidiTagBase: an offset of 188 gives channel 188
        // >> 7 = 1, hence status 0x91, and note 188 & 127 = 60. A tag that disagrees with the note
        // fails the check after the switch.
        const uint32_t ch = (c.arg[3] - kMidiTagBase) >> 7;
        m.bytes[0] = static_cast<uint8_t>(0x90 | (ch & 15));
        m.bytes[1] = want.note;
        m.bytes[2] = want.velocity;
        control = false;
        break;
      }
      case score_op::note_off_tagged: {
        want.op = midi_op::note_off_tagged;
        want.tag = c.arg[0];
        m.bytes[0] = static_cast<uint8_t>(0x80 | (((c.arg[0] - kMidiTagBase) >> 7) & 15));
        m.bytes[1] = static_cast<uint8_t>(c.arg[0] & 127);
        // The release velocity is free to choose, since same_action compares only the tag of a
        // note-off.
        m.bytes[2] = 64;
        control = false;
        break;
      }
      case score_op::drawbar:
        want.op = midi_op::drawbar;
        want.bank = static_cast<uint8_t>(c.arg[0]);
        want.bar = static_cast<uint8_t>(c.arg[1]);
        want.value = static_cast<uint8_t>(c.arg[2]);
        break;
      case score_op::set_field:
        want.op = midi_op::set_field;
        want.field = score_fields[c.arg[0]].u8;
        want.value = static_cast<uint8_t>(c.arg[1]);
        // Refused before the search, so such a field does not become a control move either.
        if (want.field == nullptr) return fail(why, path, c.line, "this field has no MIDI form");
        break;
      case score_op::swell:
        want.op = midi_op::swell;
        want.value = static_cast<uint8_t>(c.arg[0]);
        break;
      case score_op::panic:
        want.op = midi_op::panic;
        break;
      default:
        return fail(why, path, c.line, "this command has no MIDI form under the default map");
    }
    // Note bytes are already built and only need confirming; the other ops have their bytes
    // searched for.
    const bool found = control ? control_for(map, engine, want, m.bytes) : makes_exactly(map, engine, m.bytes, want);
    if (!found && c.op == score_op::set_field) {
      out->moves.push_back({out->frames, score_fields[c.arg[0]].name, static_cast<float>(c.arg[1])});
      continue;
    }
    if (!found) return fail(why, path, c.line, "no MIDI message makes exactly this call under the default map");
    out->events.push_back(m);
  }
  return true;
}

bool song_to_midi(const std::string& path, const j6_project* sound, song_midi* out, std::string* why) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *why = "cannot read " + path;
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  midi_song song;
  midi_error err;
  if (!read_midi_file(bytes, &song, &err)) {
    *why = path + ": byte " + std::to_string(err.offset) + ": " + err.reason;
    return false;
  }
  // The engine the song's messages leave, for the drive at its end.
  static j6_engine shadow;
  static j6_performance perf;
  static midi_map map;
  static midi_state shadow_midi;
  j6_reset(&shadow);
  if (sound != nullptr) {
    j6_performance_init(&perf);
    j6_project_apply(sound, &perf, &shadow);
  }
  midi_map_default(&map);
  midi_state_init(&shadow_midi, &map);
  *out = song_midi{};
  for (const midi_file_event& e : song.events) {
    out->events.push_back({e.frame, e.size, {e.bytes[0], e.bytes[1], e.size > 2 ? e.bytes[2] : uint8_t{0}}});
    if (midi_translate(&shadow_midi, &shadow, e.bytes, e.size) == 0) ++out->inert;
    // Carrying out the actions lets each later message be translated against the engine as the
    // earlier ones left it.
    for (uint32_t i = 0; i < shadow_midi.action_count; ++i) midi_do_action(&shadow_midi, &shadow, shadow_midi.actions[i]);
  }
  midi_action same_drive{};
  same_drive.op = midi_op::set_field;
  same_drive.field = &j6_engine::drive;
  same_drive.value = shadow.drive;
  timed_midi marker{song.end_frame, 3, {0, 0, 0}};
  // Fails if no controller value lands exactly on the final drive, rather than settling for a near
  // one that would alter the sound.
  if (!control_message_for(same_drive, marker.bytes)) {
    *why = "no control change sets the drive";
    return false;
  }
  out->events.push_back(marker);
  out->end_frame = song.end_frame;
  return true;
}
