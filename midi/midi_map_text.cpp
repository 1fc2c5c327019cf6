/*
 * Converts a MIDI map to its text form and back. print_midi_map writes a comment header built from
 * midi_targets, then the notes and cc lines; parse_midi_map feeds the text line by line to
 * parse_line, which fills a working map and a record of source lines used to refuse duplicates.
 * The caller's map receives the result only once the last line has been accepted. Both directions
 * use the same name tables, so a target added to midi_targets is printed and parsed without a
 * change here.
 */
#include "midi_map_text.h"

#include <cstdio>

namespace {

// The position in this list is the manual number stored in the map.
constexpr const char* kManualNames[] = {"upper", "lower", "pedal"};

std::string channel_name(uint8_t channel) {
  return channel == kMidiAnyChannel ? "any" : std::to_string(channel);
}

std::string range_of(const midi_target& t) {
  switch (t.kind) {
    case midi_target_kind::drawbar:
    case midi_target_kind::continuous:
    case midi_target_kind::swell: return std::to_string(t.lo) + ".." + std::to_string(t.hi);
    case midi_target_kind::toggleable: return std::to_string(t.lo) + "/" + std::to_string(t.hi);
    case midi_target_kind::command: break;
  }
  // Commands have no range; list_targets then prints the name alone.
  return "";
}

// Appends "name range" items to comment lines of at most ~76 columns.
void list_targets(std::string* out, const char* title, midi_target_kind kind) {
  std::string line = std::string("#   ") + title + ":";
  for (uint32_t i = 0; i < midi_target_count; ++i) {
    const midi_target& t = midi_targets[i];
    if (t.kind != kind) continue;
    std::string item = std::string(" ") + t.name;
    const std::string r = range_of(t);
    if (!r.empty()) item += " " + r;
    // The line is written out before an item that would take it past 76 columns, so a name and its
    // range stay together. Continuation lines also start with #, which keeps them comments when
    // the text is read back.
    if (line.size() + item.size() > 76) {
      *out += line + "\n";
      line = "#    ";
    }
    line += item;
  }
  *out += line + "\n";
}

}  // namespace

std::string print_midi_map(const midi_map& map) {
  std::string out =
      "# MIDI map: one entry a line; a file in this form replaces the whole map.\n"
      "#   notes CHANNEL MANUAL                       MANUAL: upper, lower, pedal or off\n"
      "#   cc CHANNEL CONTROLLER TARGET [reversed] [toggle|momentary]\n"
      "# CHANNEL 1..16 (a cc line may say any), CONTROLLER 0..127.  Amounts and\n"
      "# drawbars take the value 0..127 scaled to their range; reversed reads\n"
      "# 127 - value.  Switches are on at 64 and above: momentary follows the\n"
      "# controller, toggle flips at each move up through 64.  Commands act on\n"
      "# any value.  Drawbar 1 is 16', drawbar 9 is 1'.\n"
      "# Targets and their ranges:\n";
  out += "#   drawbars 0..8: drawbar.upper.1 to drawbar.upper.9, the same for lower and pedal\n";
  list_targets(&out, "switches (off/on)", midi_target_kind::toggleable);
  list_targets(&out, "amounts", midi_target_kind::continuous);
  list_targets(&out, "the expression pedal, a gain on the output", midi_target_kind::swell);
  list_targets(&out, "commands", midi_target_kind::command);
  for (uint8_t c = 0; c < kMidiChannels; ++c) {
    const uint8_t m = map.manual[c];
    // Silent channels get an explicit off line too, though leaving it out would read back the
    // same. Any value above 2 prints as off.
    out += "notes " + std::to_string(c + 1) + " " + (m <= 2 ? kManualNames[m] : "off") + "\n";
  }
  for (uint32_t i = 0; i < map.count && i < kMidiMapMaxEntries; ++i) {
    const midi_map_entry& e = map.entries[i];
    // An index outside the table has no name to print, so the entry is left out.
    if (e.target >= midi_target_count) continue;
    const midi_target& t = midi_targets[e.target];
    out += "cc " + channel_name(e.channel) + " " + std::to_string(e.controller) + " " + t.name;
    if (e.flags & kMidiReversed) out += " reversed";
    // The mode is spelled out even when it is the default, but for switches only, since parse_line
    // refuses either word on other targets.
    if (t.kind == midi_target_kind::toggleable) out += (e.flags & kMidiToggle) ? " toggle" : " momentary";
    out += "\n";
  }
  return out;
}

namespace {

// Accepts the word any only where the caller allows it, that is on cc lines. On failure *out is
// left as it was.
bool parse_channel(line_parser& p, size_t index, bool any_allowed, uint8_t* out) {
  if (any_allowed && p.tok[index] == "any") {
    *out = kMidiAnyChannel;
    return true;
  }
  uint32_t v = 0;
  if (!p.number(index, "channel", kMidiChannels, &v, 1)) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

// The line each entry of the map came from, for refusing a second entry
// of the same channel and controller: each copy would act on every
// message, so a map of copies multiplies the work of a song.
struct map_lines {
  // 0 means the channel has no notes line yet, which works because lines are numbered from 1.
  uint32_t manual[kMidiChannels];
  // Runs parallel to midi_map::entries; only the first count elements are meaningful.
  uint32_t entry[kMidiMapMaxEntries];
};

// Handles one line that has at least one token. A cc entry is built in a local and appended only
// after every check has passed, so a refused line adds nothing to the map.
bool parse_line(line_parser& p, midi_map* m, map_lines* lines) {
  uint32_t* manual_line = lines->manual;
  const std::string_view cmd = p.tok[0];
  if (cmd == "notes") {
    uint8_t ch = 0;
    // The token count is checked first, because the code after it reads p.tok[1] and p.tok[2]
    // directly.
    if (!p.arity(2, 2, "notes CHANNEL upper|lower|pedal|off") || !parse_channel(p, 1, false, &ch)) return false;
    if (manual_line[ch - 1] != 0)
      return p.fail("channel " + std::to_string(ch) + " already has a manual (line " +
                    std::to_string(manual_line[ch - 1]) + ")");
    uint8_t manual = kMidiManualOff;
    for (uint8_t i = 0; i < 3; ++i)
      if (p.tok[2] == kManualNames[i]) manual = i;
    // kMidiManualOff is both the value for off and the sign that no name matched, so the word
    // itself has to tell the two apart.
    if (manual == kMidiManualOff && p.tok[2] != "off")
      return p.fail("unknown manual '" + printable_token(p.tok[2]) + "' (upper, lower, pedal or off)");
    m->manual[ch - 1] = manual;
    manual_line[ch - 1] = p.line;
    return true;
  }
  if (cmd == "cc") {
    midi_map_entry e{};
    uint32_t controller = 0;
    if (!p.arity(3, 5, "cc CHANNEL CONTROLLER TARGET [reversed] [toggle|momentary]") ||
        !parse_channel(p, 1, true, &e.channel) || !p.number(2, "controller", 127, &controller))
      return false;
    e.controller = static_cast<uint8_t>(controller);
    e.target = 0xFF;
    for (uint32_t i = 0; i < midi_target_count; ++i)
      if (p.tok[3] == midi_targets[i].name) e.target = static_cast<uint8_t>(i);
    if (e.target == 0xFF) return p.fail("unknown target '" + printable_token(p.tok[3]) + "'");
    const midi_target& t = midi_targets[e.target];
    bool mode_given = false;
    // Flags may come in either order: "toggle reversed" means the same as "reversed toggle".
    for (size_t i = 4; i < p.tok.size(); ++i) {
      const std::string_view f = p.tok[i];
      if (f == "reversed") {
        if (t.kind == midi_target_kind::command) return p.fail("a command target cannot be reversed");
        if (e.flags & kMidiReversed) return p.fail("'reversed' given twice");
        e.flags |= kMidiReversed;
      } else if (f == "toggle" || f == "momentary") {
        if (t.kind != midi_target_kind::toggleable)
          return p.fail("'" + printable_token(f) + "' applies to switch targets only, not " + t.name);
        // A separate bool is needed because momentary sets no flag bit; without it, "momentary
        // toggle" would pass.
        if (mode_given) return p.fail("give one of toggle and momentary");
        mode_given = true;
        if (f == "toggle") e.flags |= kMidiToggle;
      } else {
        return p.fail("unknown flag '" + printable_token(f) + "' (reversed, toggle or momentary)");
      }
    }
    // any and a numbered channel count as different here: "cc any 11 swell" and "cc 1 11 drive"
    // can stand together, and both then act on channel 1.
    for (uint32_t i = 0; i < m->count; ++i)
      if (m->entries[i].channel == e.channel && m->entries[i].controller == e.controller)
        return p.fail("channel " + channel_name(e.channel) + " controller " + std::to_string(e.controller) +
                      " is already mapped on line " + std::to_string(lines->entry[i]));
    if (m->count >= kMidiMapMaxEntries)
      return p.fail("more than " + std::to_string(kMidiMapMaxEntries) + " cc entries");
    // Must use the same index as the entry, so it comes before count is increased.
    lines->entry[m->count] = p.line;
    m->entries[m->count++] = e;
    return true;
  }
  return p.fail("unknown entry '" + printable_token(cmd) + "' (notes or cc)");
}

}  // namespace

bool parse_midi_map(std::string_view text, midi_map* out, text_error* err) {
  midi_map parsed{};
  // A zeroed map would put every channel on the upper manual, since 0 is a valid manual. An empty
  // text therefore yields a map that plays nothing and has no entries.
  for (uint8_t& m : parsed.manual) m = kMidiManualOff;
  map_lines lines{};
  uint32_t line = 0;
  while (!text.empty()) {
    // Counted before blank lines are skipped, so that the numbers in messages match the file.
    ++line;
    line_parser p{line, split_tokens(take_line(&text)), err};
    if (p.tok.empty()) continue;
    if (!parse_line(p, &parsed, &lines)) {
      // Lines accepted before the refused one are discarded with the working map; the caller is
      // left with a complete default rather than half a file.
      midi_map_default(out);
      return false;
    }
  }
  *out = parsed;
  return true;
}
