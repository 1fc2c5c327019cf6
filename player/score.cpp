/*
 * Reads score text into a list of commands, prints such a list back as text, and carries out the
 * commands that concern the engine alone. Parsing takes one line at a time: the first token picks
 * the command and the rest become numbers in its operand slots. A `set` command keeps an index
 * into the field table, which the parser, the printer and the engine step all use. Project paths
 * do not fit a number, so they sit in a list of their own and the command holds their position.
 */
#include "score.h"

#include <cstring>

#include "j6_performance.h"
#include "number.h"
#include "printable.h"
#include "text_lines.h"

// Each row sets one of the two member pointers and leaves the other null. That choice decides both
// the limit the parser applies, 255 or 65535, and the width written to the engine. Printed scores
// carry the name and not the index, so moving a row does not change their meaning.
const score_field score_fields[] = {
    {"rotor_fast", &j6_engine::rotor_fast, nullptr},
    {"rotor_on", &j6_engine::rotor_on, nullptr},
    {"rotor_slow_pct", &j6_engine::rotor_slow_pct, nullptr},
    {"rotor_fast_pct", &j6_engine::rotor_fast_pct, nullptr},
    {"drum_speed_pct", &j6_engine::drum_speed_pct, nullptr},
    {"percussion_on", &j6_engine::percussion_on, nullptr},
    {"percussion_harmonic", &j6_engine::percussion_harmonic, nullptr},
    {"drive", &j6_engine::drive, nullptr},
    {"click", &j6_engine::click, nullptr},
    {"leakage", &j6_engine::leakage, nullptr},
    {"vibrato_mode", &j6_engine::vibrato_mode, nullptr},
    {"vibrato_depth", &j6_engine::vibrato_depth, nullptr},
    {"rotor_depth", &j6_engine::rotor_depth, nullptr},
    {"rotor_mix", &j6_engine::rotor_mix, nullptr},
    {"rock", &j6_engine::rock, nullptr},
    {"gain", &j6_engine::gain, nullptr},
    {"tone", &j6_engine::tone, nullptr},
    {"cabinet", &j6_engine::cabinet, nullptr},
    {"delay_mix", &j6_engine::delay_mix, nullptr},
    {"delay_time", &j6_engine::delay_time, nullptr},
    {"delay_feedback", &j6_engine::delay_feedback, nullptr},
    {"delay_tone", &j6_engine::delay_tone, nullptr},
    {"reverb_type", &j6_engine::reverb_type, nullptr},
    {"reverb_mix", &j6_engine::reverb_mix, nullptr},
    {"reverb_decay", &j6_engine::reverb_decay, nullptr},
    {"reverb_damp", &j6_engine::reverb_damp, nullptr},
    {"osc_mode", &j6_engine::osc_mode, nullptr},
    {"safe", &j6_engine::safe, nullptr},
    {"steady_off", &j6_engine::steady_off, nullptr},
    {"rock_mix", nullptr, &j6_engine::rock_mix},
};
// Defined here because the header declares the array without a size, so sizeof cannot count it
// elsewhere.
const size_t score_field_count = sizeof(score_fields) / sizeof(score_fields[0]);

namespace {

constexpr uint32_t kDefaultVelocity = 100;
constexpr uint32_t kDefaultBlock = 256;
constexpr uint32_t kMaxBlock = 65536;

constexpr uint64_t kU8 = UINT8_MAX;
constexpr uint64_t kU16 = UINT16_MAX;
constexpr uint64_t kU32 = UINT32_MAX;

// Expects at least one token; parse_score skips empty lines before calling. Optional operands get
// their defaults before the tokens are looked at, so a short line needs no further handling. A
// refusal is reported through `p`.
bool parse_line(line_parser& p, score_command* c, std::string* project_path) {
  std::string_view cmd = p.tok[0];
  c->arg[0] = c->arg[1] = c->arg[2] = c->arg[3] = 0;
  if (cmd == "on") {
    c->op = score_op::note_on;
    c->arg[2] = kDefaultVelocity;
    if (!p.arity(2, 4, "on NOTE MANUAL [VELOCITY [TAG]]")) return false;
    if (!p.number(1, "note", kU8, &c->arg[0]) || !p.number(2, "manual", kU8, &c->arg[1])) return false;
    if (p.tok.size() > 3 && !p.number(3, "velocity", kU8, &c->arg[2])) return false;
    // Without a fourth operand the tag stays 0: "on 60 0" gives 60, 0, 100, 0.
    return p.tok.size() <= 4 || p.number(4, "tag", kU32, &c->arg[3]);
  }
  if (cmd == "off") {
    c->op = score_op::note_off;
    return p.arity(2, 2, "off NOTE MANUAL") && p.number(1, "note", kU8, &c->arg[0]) &&
           p.number(2, "manual", kU8, &c->arg[1]);
  }
  if (cmd == "offtag") {
    c->op = score_op::note_off_tagged;
    return p.arity(1, 1, "offtag TAG") && p.number(1, "tag", kU32, &c->arg[0]);
  }
  if (cmd == "drawbar") {
    c->op = score_op::drawbar;
    return p.arity(3, 3, "drawbar BANK BAR POSITION") && p.number(1, "bank", kU8, &c->arg[0]) &&
           p.number(2, "bar", kU8, &c->arg[1]) && p.number(3, "position", kU8, &c->arg[2]);
  }
  if (cmd == "panic" || cmd == "reset") {
    c->op = cmd == "panic" ? score_op::panic : score_op::reset;
    return p.arity(0, 0, cmd == "panic" ? "panic" : "reset");
  }
  if (cmd == "set") {
    c->op = score_op::set_field;
    if (!p.arity(2, 2, "set FIELD VALUE")) return false;
    for (size_t f = 0; f < score_field_count; ++f) {
      if (p.tok[1] != score_fields[f].name) continue;
      c->arg[0] = static_cast<uint32_t>(f);
      // The row sets the limit: "set rock_mix 300" is accepted, "set drive 300" refused.
      return p.number(2, score_fields[f].name, score_fields[f].u8 ? kU8 : kU16, &c->arg[1]);
    }
    return p.fail("unknown field '" + printable_token(p.tok[1]) + "'");
  }
  if (cmd == "render") {
    c->op = score_op::render;
    c->arg[1] = kDefaultBlock;
    if (!p.arity(1, 2, "render FRAMES [BLOCK]") || !p.number(1, "frames", kU32, &c->arg[0])) return false;
    if (p.tok.size() <= 2) return true;
    // The closing 1 is the smallest block accepted, so a block of 0 is refused here.
    return p.number(2, "block", kMaxBlock, &c->arg[1], 1);
  }
  if (cmd == "keys") {
    c->op = score_op::keys;
    return p.arity(1, 1, "keys MASK") && p.number(1, "mask", kU32, &c->arg[0]);
  }
  if (cmd == "press" || cmd == "release") {
    c->op = cmd == "press" ? score_op::press : score_op::release;
    return p.arity(1, 1, cmd == "press" ? "press KEY" : "release KEY") && p.number(1, "key", J6_KEYS - 1, &c->arg[0]);
  }
  if (cmd == "octave") {
    c->op = score_op::octave;
    int32_t delta = 0;
    if (!p.arity(1, 1, "octave DELTA") || !p.signed_number(1, "delta", -128, 127, &delta)) return false;
    // A negative delta wraps in the unsigned slot: -1 becomes 0xFFFFFFFF. Its low byte read as
    // int8_t gives -1 again, which is how print_score reads it.
    c->arg[0] = static_cast<uint32_t>(delta);
    return true;
  }
  if (cmd == "project") {
    c->op = score_op::project;
    if (!p.arity(1, 1, "project FILE")) return false;
    std::string path, why;
    if (!score_path_from_token(p.tok[1], &path, &why))
      return p.fail("project path '" + printable_token(p.tok[1]) + "': " + why);
    // A control byte in a path is damage, not a name.
    for (const char ch : path)
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
        return p.fail("project path '" + printable_token(p.tok[1]) + "' holds a control byte");
    *project_path = std::move(path);
    return true;
  }
  if (cmd == "swell") {
    c->op = score_op::swell;
    return p.arity(1, 1, "swell VALUE") && p.number(1, "swell", 127, &c->arg[0]);
  }
  return p.fail("unknown command '" + printable_token(cmd) + "'");
}

}  // namespace

// Collects into a local score and moves it to `out` only after the last line has passed, so a
// caller never sees half a score.
bool parse_score(std::string_view text, score* out, score_error* err) {
  score parsed;
  uint32_t line = 0;
  while (!text.empty()) {
    ++line;
    const std::string_view raw = take_line(&text);
    line_parser p{line, split_tokens(raw), err};
    if (p.tok.empty()) continue;
    score_command c{};
    c.line = line;
    std::string project_path;
    if (!parse_line(p, &c, &project_path)) {
      *out = score{};
      return false;
    }
    // The sum is 64 bits wide, since two renders of 32-bit length can already exceed 32 bits.
    if (c.op == score_op::render) parsed.total_frames += c.arg[0];
    // Relies on the order of score_op: the performance commands start at keys, while swell stands
    // before it and does not set the flag. A new command has to be placed on the right side of
    // keys.
    if (c.op >= score_op::keys) parsed.performance = true;
    if (c.op == score_op::project) {
      // Taken before the push, so the first path gets index 0. The same file named twice gets two
      // entries.
      c.arg[0] = static_cast<uint32_t>(parsed.project_paths.size());
      parsed.project_paths.push_back(std::move(project_path));
    }
    parsed.commands.push_back(c);
  }
  *out = std::move(parsed);
  return true;
}

// Adds to what printable() escapes the two characters that would end the token early: a space
// splits it and '#' starts a comment. "my song#1" becomes my\x20song\x231.
std::string score_path_token(std::string_view path) {
  std::string out;
  for (const char ch : printable(path)) {
    if (ch == ' ') out += "\\x20";
    else if (ch == '#') out += "\\x23";
    else out += ch;
  }
  return out;
}

bool score_path_from_token(std::string_view token, std::string* path, std::string* why) {
  // The value of one hex digit in either case, or -1 for other characters.
  const auto hex = [](char h) {
    return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
  };
  path->clear();
  for (size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '\\') {
      *path += token[i];
      continue;
    }
    // Tested before the \x form, so a doubled backslash followed by x41 yields a backslash and the
    // plain text x41.
    if (i + 1 < token.size() && token[i + 1] == '\\') {
      *path += '\\';
      ++i;
      continue;
    }
    // Both digits must lie inside the token, so a tail cut short such as \x4 is refused. For \x20
    // the byte is 2 * 16 + 0 = 32, a space.
    if (i + 3 < token.size() && token[i + 1] == 'x' && hex(token[i + 2]) >= 0 && hex(token[i + 3]) >= 0) {
      *path += static_cast<char>(hex(token[i + 2]) * 16 + hex(token[i + 3]));
      // Three here and one from the loop step over the four characters of the escape.
      i += 3;
      continue;
    }
    *why = "a backslash starts \\\\ or \\xNN";
    return false;
  }
  return true;
}

// Narrows the operands without checking them, relying on the limits parse_score applied. For
// set_field, arg[0] must be a valid index into score_fields.
void apply_score_command(j6_engine* e, const score_command& c) {
  auto u8 = [&](int i) { return static_cast<uint8_t>(c.arg[i]); };
  switch (c.op) {
    case score_op::note_on: j6_note_on_tagged(e, u8(0), u8(1), u8(2), c.arg[3]); break;
    case score_op::note_off: j6_note_off(e, u8(0), u8(1)); break;
    case score_op::note_off_tagged: j6_note_off_tagged(e, c.arg[0]); break;
    case score_op::drawbar: j6_drawbar(e, u8(0), u8(1), u8(2)); break;
    case score_op::panic: j6_panic(e); break;
    case score_op::reset: j6_reset(e); break;
    case score_op::set_field: {
      const score_field& f = score_fields[c.arg[0]];
      if (f.u8) e->*f.u8 = u8(1);
      else e->*f.u16 = static_cast<uint16_t>(c.arg[1]);
      break;
    }
    // Named one by one instead of through a default, which lets a compiler warn when a new command
    // is not handled here.
    case score_op::render:
    case score_op::swell:
    case score_op::keys:
    case score_op::press:
    case score_op::release:
    case score_op::octave:
    case score_op::project: break;  // the player's
  }
}

std::string print_score(const score& s) {
  std::string out;
  // A command given before the first line (line 0) takes the first free
  // line, shifting the rest only when line 1 held a command.
  uint32_t next = 1;
  for (const score_command& c : s.commands) {
    for (; next < c.line; ++next) out += "\n";
    // Appended piece by piece: GCC 12 warns falsely on chains of string +.
    auto word = [&](const std::string& w) {
      // A space goes between words but not at the start of a line.
      if (!out.empty() && out.back() != '\n') out += ' ';
      out += w;
    };
    auto args = [&](const char* name, int n) {
      // Operands are written in full, defaults included, so "on 60 0" comes back as "on 60 0 100
      // 0".
      word(name);
      for (int i = 0; i < n; ++i) word(std::to_string(c.arg[i]));
    };
    switch (c.op) {
      case score_op::note_on: args("on", 4); break;
      case score_op::note_off: args("off", 2); break;
      case score_op::note_off_tagged: args("offtag", 1); break;
      case score_op::drawbar: args("drawbar", 3); break;
      case score_op::panic: word("panic"); break;
      case score_op::reset: word("reset"); break;
      case score_op::set_field:
        word("set");
        word(score_fields[c.arg[0]].name);
        word(std::to_string(c.arg[1]));
        break;
      case score_op::render: args("render", 2); break;
      case score_op::swell: args("swell", 1); break;
      case score_op::keys: args("keys", 1); break;
      case score_op::press: args("press", 1); break;
      case score_op::release: args("release", 1); break;
      case score_op::octave:
        word("octave");
        word(std::to_string(static_cast<int8_t>(c.arg[0])));
        break;
      case score_op::project:
        word("project");
        word(score_path_token(s.project_paths[c.arg[0]]));
        break;
    }
    out += "\n";
    ++next;
  }
  return out;
}
