/*
 * Turns channel messages into short lists of engine calls and carries them out between stretches
 * of rendering. midi_translate decodes one message, updates the held notes and toggle edges in
 * midi_state, and queues actions; midi_apply then runs them in order through midi_do_action.
 * Because the whole list is built first, every decision about a message rests on the engine as it
 * stood before it. midi_state_init must run before the first message, and one midi_state has to
 * follow the stream from then on, since releases and toggles depend on what came earlier.
 */
#include "midi_map.h"

#include <cstddef>

namespace {

using K = midi_target_kind;
using C = midi_command;

constexpr midi_target drawbar(const char* name, uint8_t bank, uint8_t bar) {
  return {name, K::drawbar, nullptr, 0, 8, bank, bar, C::none};
}
constexpr midi_target amount(const char* name, uint8_t j6_engine::*field, uint8_t lo, uint8_t hi) {
  return {name, K::continuous, field, lo, hi, 0, 0, C::none};
}
// lo holds the off value and hi the on value, which need not be 0 and 1: percussion_harmonic
// writes 2 when off and 3 when on.
constexpr midi_target toggleable(const char* name, uint8_t j6_engine::*field, uint8_t off, uint8_t on) {
  return {name, K::toggleable, field, off, on, 0, 0, C::none};
}
constexpr midi_target command(const char* name, midi_command c) {
  return {name, K::command, nullptr, 0, 0, 0, 0, c};
}

}  // namespace

// The ranges are those a saved project accepts, so that whatever a
// controller sets can be saved.
const midi_target midi_targets[] = {
    drawbar("drawbar.upper.1", 0, 0), drawbar("drawbar.upper.2", 0, 1), drawbar("drawbar.upper.3", 0, 2),
    drawbar("drawbar.upper.4", 0, 3), drawbar("drawbar.upper.5", 0, 4), drawbar("drawbar.upper.6", 0, 5),
    drawbar("drawbar.upper.7", 0, 6), drawbar("drawbar.upper.8", 0, 7), drawbar("drawbar.upper.9", 0, 8),
    drawbar("drawbar.lower.1", 1, 0), drawbar("drawbar.lower.2", 1, 1), drawbar("drawbar.lower.3", 1, 2),
    drawbar("drawbar.lower.4", 1, 3), drawbar("drawbar.lower.5", 1, 4), drawbar("drawbar.lower.6", 1, 5),
    drawbar("drawbar.lower.7", 1, 6), drawbar("drawbar.lower.8", 1, 7), drawbar("drawbar.lower.9", 1, 8),
    drawbar("drawbar.pedal.1", 2, 0), drawbar("drawbar.pedal.2", 2, 1), drawbar("drawbar.pedal.3", 2, 2),
    drawbar("drawbar.pedal.4", 2, 3), drawbar("drawbar.pedal.5", 2, 4), drawbar("drawbar.pedal.6", 2, 5),
    drawbar("drawbar.pedal.7", 2, 6), drawbar("drawbar.pedal.8", 2, 7), drawbar("drawbar.pedal.9", 2, 8),
    toggleable("rotor_fast", &j6_engine::rotor_fast, 0, 1),
    toggleable("rotor_on", &j6_engine::rotor_on, 0, 1),
    toggleable("percussion_on", &j6_engine::percussion_on, 0, 1),
    toggleable("percussion_harmonic", &j6_engine::percussion_harmonic, 2, 3),
    toggleable("rock", &j6_engine::rock, 0, 1),
    toggleable("osc_mode", &j6_engine::osc_mode, 0, 1),
    amount("drive", &j6_engine::drive, 0, 100),
    amount("click", &j6_engine::click, 0, 100),
    amount("leakage", &j6_engine::leakage, 0, 100),
    amount("vibrato_mode", &j6_engine::vibrato_mode, 0, 6),
    amount("vibrato_depth", &j6_engine::vibrato_depth, 0, 100),
    amount("rotor_depth", &j6_engine::rotor_depth, 0, 100),
    amount("rotor_mix", &j6_engine::rotor_mix, 0, 100),
    amount("gain", &j6_engine::gain, 0, 100),
    amount("tone", &j6_engine::tone, 0, 100),
    amount("cabinet", &j6_engine::cabinet, 0, 100),
    amount("delay_mix", &j6_engine::delay_mix, 0, 100),
    amount("delay_time", &j6_engine::delay_time, 0, 100),
    amount("delay_feedback", &j6_engine::delay_feedback, 0, 90),
    amount("delay_tone", &j6_engine::delay_tone, 0, 100),
    amount("reverb_type", &j6_engine::reverb_type, 0, 4),
    amount("reverb_mix", &j6_engine::reverb_mix, 0, 100),
    amount("reverb_decay", &j6_engine::reverb_decay, 0, 100),
    amount("reverb_damp", &j6_engine::reverb_damp, 0, 100),
    {"swell", K::swell, nullptr, 0, 127, 0, 0, C::none},
    command("all_notes_off", C::all_notes_off),
    command("reset_controllers", C::reset_controllers),
    command("panic", C::panic),
};
// Map entries keep a target's index in a uint8_t, and 0xFF stands for no target, so the table must
// not grow past 255 rows.
const uint32_t midi_target_count = sizeof(midi_targets) / sizeof(midi_targets[0]);

namespace {

uint8_t target_index(const char* name) {
  for (uint32_t i = 0; i < midi_target_count; ++i) {
    const char* a = midi_targets[i].name;
    const char* b = name;
    while (*a != 0 && *a == *b) ++a, ++b;
    // Both strings must end together, so a name that is only the beginning of another does not
    // match it.
    if (*a == 0 && *b == 0) return static_cast<uint8_t>(i);
  }
  return 0xFF;  // not reached for the names below
}

}  // namespace

// Fills 27 drawbar entries and 12 that answer on every channel, 39 in all, so no check against
// kMidiMapMaxEntries is needed. The drawbar targets are computed from their position: bank 1, bar
// 3 becomes channel 2, controller 15, target 9 * 1 + 3 = 12, which is drawbar.lower.4. Reordering
// the drawbar rows of the table would break this; the other targets are looked up by name.
void midi_map_default(midi_map* m) {
  *m = midi_map{};
  for (uint8_t c = 0; c < kMidiChannels; ++c) m->manual[c] = 0;
  m->manual[1] = 1;
  m->manual[2] = 2;
  // The drum channel is counted from 1 and the array from 0, so channel 10 is index 9.
  m->manual[kMidiDrumChannel - 1] = kMidiManualOff;
  // The drawbars are the first 27 targets, bank by bank.
  for (uint8_t bank = 0; bank < 3; ++bank)
    for (uint8_t bar = 0; bar < 9; ++bar)
      m->entries[m->count++] = {static_cast<uint8_t>(bank + 1), static_cast<uint8_t>(12 + bar),
                                static_cast<uint8_t>(9 * bank + bar), 0};
  // Controllers that answer on every channel.
  static constexpr struct {
    uint8_t controller;
    const char* target;
  } kEveryChannel[] = {{1, "rotor_fast"},     {11, "swell"},         {70, "drive"},
                       {80, "rotor_on"},      {81, "percussion_on"}, {82, "percussion_harmonic"},
                       {91, "reverb_mix"},    {93, "vibrato_mode"},  {94, "delay_mix"},
                       {120, "panic"},        {121, "reset_controllers"}, {123, "all_notes_off"}};
  for (const auto& c : kEveryChannel) m->entries[m->count++] = {kMidiAnyChannel, c.controller, target_index(c.target), 0};
}

void midi_state_init(midi_state* st, const midi_map* map) {
  st->map = map;
  for (auto& channel : st->held)
    for (uint32_t& w : channel) w = 0;
  for (uint8_t& h : st->switch_high) h = 0;
  swell_init(&st->swell);
  st->action_count = 0;
}

namespace {

// Takes the next slot without a bounds check. kMidiMaxActions is enough because each matching
// entry adds at most one action, except all notes off, and that clears a held bit with each
// release, so repeated entries cannot release the same note again. The slot is reset first because
// it still holds an action of an earlier message.
midi_action& push(midi_state* st, midi_op op) {
  midi_action& a = st->actions[st->action_count++];
  a = midi_action{};
  a.op = op;
  return a;
}

void set_field(midi_state* st, uint8_t j6_engine::*field, uint8_t value) {
  midi_action& a = push(st, midi_op::set_field);
  a.field = field;
  a.value = value;
}

// Clears the held bit and queues the note-off together, so the two cannot drift apart. Four 32-bit
// words cover the 128 notes: note 60 is bit 28 of word 1.
void release(midi_state* st, uint8_t ch, uint8_t note) {
  st->held[ch][note >> 5] &= ~(1u << (note & 31));
  push(st, midi_op::note_off_tagged).tag = midi_note_tag(ch, note);
}

// Scaled to lo..hi, rounded to nearest.
uint8_t scaled(uint8_t v, uint8_t lo, uint8_t hi) {
  // Adding 63 before dividing by 127 rounds to nearest, and 127 gives exactly hi. For 0..90, a
  // value of 100 gives (9000 + 63) / 127 = 71.
  return static_cast<uint8_t>(lo + (v * static_cast<uint32_t>(hi - lo) + 63u) / 127u);
}

// Queues the actions of every matching entry in map order. The value must already be 0..127, which
// midi_translate has checked, or the reversed reading and the scaling would leave their ranges.
void control_change(midi_state* st, const j6_engine* engine, uint8_t ch, uint8_t cc, uint8_t v) {
  const midi_map& m = *st->map;
  for (uint32_t i = 0; i < m.count && i < kMidiMapMaxEntries; ++i) {
    const midi_map_entry& e = m.entries[i];
    // Entries count channels from 1 while ch comes from the status byte and counts from 0: status
    // 0xB3 matches entries for channel 4 and for any.
    if (e.controller != cc || (e.channel != kMidiAnyChannel && e.channel != ch + 1u)) continue;
    if (e.target >= midi_target_count) continue;
    const midi_target& t = midi_targets[e.target];
    const uint8_t vv = (e.flags & kMidiReversed) ? static_cast<uint8_t>(127 - v) : v;
    switch (t.kind) {
      case K::drawbar: {
        midi_action& a = push(st, midi_op::drawbar);
        a.bank = t.bank;
        a.bar = t.bar;
        a.value = scaled(vv, t.lo, t.hi);
        break;
      }
      case K::continuous: set_field(st, t.field, scaled(vv, t.lo, t.hi)); break;
      case K::toggleable: {
        const bool on = vv >= 64;
        if (!(e.flags & kMidiToggle)) {
          set_field(st, t.field, on ? t.hi : t.lo);
        } else if (on && !st->switch_high[i]) {
          // Compares with hi only, so a field holding some third value is switched on. Two toggle
          // entries for one field that match the same message both read the old value and write
          // the same result, rather than cancelling out.
          set_field(st, t.field, engine->*t.field == t.hi ? t.lo : t.hi);
        }
        // Stored after the test above, which needs the previous state. Values 100, 90, 20, 70 flip
        // a toggle at 100 and at 70 only. The memory belongs to the entry, so an entry for any
        // channel shares it among all channels.
        st->switch_high[i] = on;
        break;
      }
      case K::swell: push(st, midi_op::swell).value = vv; break;
      case K::command:
        if (t.command == C::all_notes_off) {
          for (uint8_t n = 0; n < 128; ++n)
            if ((st->held[ch][n >> 5] >> (n & 31)) & 1u) release(st, ch, n);
        } else if (t.command == C::reset_controllers) {
          push(st, midi_op::swell).value = 127;
          // A controller still resting at 64 or above will therefore flip its toggle again on its
          // next message.
          for (uint8_t& h : st->switch_high) h = 0;
        } else if (t.command == C::panic) {
          push(st, midi_op::panic);
          for (auto& channel : st->held)
            for (uint32_t& w : channel) w = 0;
        }
        break;
    }
  }
}

}  // namespace

uint32_t midi_translate(midi_state* st, const j6_engine* engine, const uint8_t* bytes, uint32_t size) {
  st->action_count = 0;
  // Drops data bytes that arrive without a status byte, and system messages from 0xF0 up.
  if (size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return 0;
  const uint8_t type = bytes[0] & 0xF0;
  const uint8_t ch = bytes[0] & 0x0F;
  const uint32_t need = (type == 0xC0 || type == 0xD0) ? 2 : 3;
  if (size < need) return 0;
  // A data byte of 0x80 or more voids the whole message. This also keeps note >> 5 within the four
  // words of the held set.
  for (uint32_t i = 1; i < need; ++i)
    if (bytes[i] >= 0x80) return 0;
  const uint8_t manual = st->map->manual[ch];
  if (type == 0x90 && bytes[2] != 0) {
    // A channel that plays nothing leaves no held bit behind, so all notes off has nothing to
    // release there.
    if (manual > 2) return 0;
    const uint8_t note = bytes[1];
    st->held[ch][note >> 5] |= 1u << (note & 31);
    midi_action& a = push(st, midi_op::note_on);
    a.note = note;
    a.manual = manual;
    a.velocity = bytes[2];
    a.tag = midi_note_tag(ch, note);
  } else if (type == 0x80 || type == 0x90) {
    // Released whatever the held set says, so that a state set up while
    // notes sound cannot leave one hanging.
    if (manual <= 2) release(st, ch, bytes[1]);
  } else if (type == 0xB0) {
    control_change(st, engine, ch, bytes[1], bytes[2]);
  }
  return st->action_count;
}

// Needs only the map, not the state, so a note-off counts even if its note was never started. The
// channel and controller test must stay the same as in control_change, or a queue would keep the
// wrong messages.
bool midi_ends_sound(const midi_map* map, const uint8_t* bytes, uint32_t size) {
  if (size < 3 || bytes[0] < 0x80 || bytes[0] >= 0xF0 || bytes[1] >= 0x80 || bytes[2] >= 0x80) return false;
  const uint8_t type = bytes[0] & 0xF0;
  const uint8_t ch = bytes[0] & 0x0F;
  if (type == 0x80 || (type == 0x90 && bytes[2] == 0)) return true;
  if (type != 0xB0) return false;
  for (uint32_t i = 0; i < map->count && i < kMidiMapMaxEntries; ++i) {
    const midi_map_entry& e = map->entries[i];
    if (e.controller != bytes[1] || (e.channel != kMidiAnyChannel && e.channel != ch + 1u)) continue;
    if (e.target >= midi_target_count) continue;
    const midi_target& t = midi_targets[e.target];
    if (t.kind == K::command && (t.command == C::all_notes_off || t.command == C::panic)) return true;
  }
  return false;
}

void midi_do_action(midi_state* st, j6_engine* engine, const midi_action& a) {
  switch (a.op) {
    case midi_op::note_on: j6_note_on_tagged(engine, a.note, a.manual, a.velocity, a.tag); break;
    case midi_op::note_off_tagged: j6_note_off_tagged(engine, a.tag); break;
    case midi_op::drawbar: j6_drawbar(engine, a.bank, a.bar, a.value); break;
    case midi_op::set_field: engine->*a.field = a.value; break;
    case midi_op::panic: j6_panic(engine); break;
    // The pedal does not reach the engine; its gain is applied to the samples by swell_process in
    // midi_render_split.
    case midi_op::swell: swell_set_pedal(&st->swell, a.value); break;
  }
}

void midi_apply(midi_state* st, j6_engine* engine, const uint8_t* bytes, uint32_t size) {
  const uint32_t n = midi_translate(st, engine, bytes, size);
  for (uint32_t i = 0; i < n; ++i) midi_do_action(st, engine, st->actions[i]);
}

// Walks the events with pos as the number of frames already rendered. With 64 frames and events at
// 10, 10 and 40 it renders 10 frames, applies two events, renders 30, applies the third, then
// renders the last 24.
void midi_render_split(midi_state* st, j6_engine* engine, midi_render_fn render, const midi_event* events,
                       uint32_t event_count, int16_t* out, uint32_t frames) {
  uint32_t pos = 0;
  auto render_to = [&](uint32_t end) {
    // Covers events that share a frame and events out of order: nothing is rendered and pos never
    // moves back.
    if (end <= pos) return;
    // Each stereo frame is two samples, hence the factor 2.
    int16_t* at = out + 2 * static_cast<size_t>(pos);
    render(engine, at, end - pos);
    // Runs before the event is applied, so a pedal move changes only the frames after it.
    swell_process(&st->swell, at, end - pos);
    pos = end;
  };
  for (uint32_t i = 0; i < event_count; ++i) {
    const midi_event& ev = events[i];
    render_to(ev.frame < frames ? ev.frame : frames);
    midi_apply(st, engine, ev.bytes, ev.size < 3 ? ev.size : 3);
  }
  render_to(frames);
}
