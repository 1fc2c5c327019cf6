#include "plugin_score_midi.h"

#include <fstream>
#include <sstream>

#include "score.h"

namespace {

bool fail(std::string* why, const std::string& path, uint32_t line, const std::string& reason) {
  *why = path + ":" + std::to_string(line) + ": " + reason;
  return false;
}

}  // namespace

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

  *out = score_midi{};
  for (const score_command& c : s.commands) {
    timed_midi m{out->frames, 3, {0, 0, 0}};
    switch (c.op) {
      case score_op::render:
        if (c.arg[1] != 256) return fail(why, path, c.line, "the plugin renders in blocks of 256 only");
        if (c.arg[0] == 0) return fail(why, path, c.line, "render 0 has no MIDI form");
        out->frames += c.arg[0];
        continue;
      case score_op::note_on:
        if (c.arg[1] > 2 || c.arg[3] != 0 || c.arg[2] == 0 || c.arg[2] > 127 || c.arg[0] > 127)
          return fail(why, path, c.line, "this note has no MIDI form");
        m.bytes[0] = static_cast<uint8_t>(0x90 | c.arg[1]);
        m.bytes[1] = static_cast<uint8_t>(c.arg[0]);
        m.bytes[2] = static_cast<uint8_t>(c.arg[2]);
        break;
      case score_op::note_off:
        if (c.arg[1] > 2 || c.arg[0] > 127) return fail(why, path, c.line, "this note has no MIDI form");
        m.bytes[0] = static_cast<uint8_t>(0x80 | c.arg[1]);
        m.bytes[1] = static_cast<uint8_t>(c.arg[0]);
        m.bytes[2] = 64;
        break;
      default:
        return fail(why, path, c.line, "this command has no MIDI form");
    }
    out->events.push_back(m);
  }
  return true;
}
