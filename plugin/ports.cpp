/*
 * Holds the constant tables that describe the plugin's ports and groups, and the conversions
 * between a host's float and an engine setting. Small constexpr builders fill the rows of
 * plugin_ports, so each kind of control gets its range, flags and target in one place. On the way
 * in, port_value clamps and rounds the host's float, and port_action then wraps that integer as an
 * action on a drawbar or on one byte of the engine. port_default goes the other way and reads a
 * control's value out of an engine. All of them choose their path by the row's target, and none
 * keeps state between calls.
 */
#include "ports.h"

#include <cmath>

namespace {

// Each label list ends at the null label, not at value 0, because 0 is a real choice in other
// lists such as kVibratoModes. The values have to agree with the lo and hi given to choice() for
// the same port, here 2 and 3.
constexpr port_label kPercussionHarmonics[] = {{2, "Second"}, {3, "Third"}, {0, nullptr}};
constexpr port_label kVibratoModes[] = {{0, "Off"}, {1, "V1"}, {2, "V2"}, {3, "V3"},
                                        {4, "C1"},  {5, "C2"}, {6, "C3"}, {0, nullptr}};
constexpr port_label kReverbTypes[] = {{0, "Off"},    {1, "Room 1"},  {2, "Room 2"},
                                       {3, "Room 3"}, {4, "Longest"}, {0, nullptr}};

constexpr port_label kTimings[] = {{0, "Device blocks"}, {1, "Sample-accurate"}, {0, nullptr}};

constexpr port_label kOscModes[] = {{0, "Organ"}, {1, "Saw"}, {0, nullptr}};

// Group indices into plugin_groups.
enum : uint8_t { kUpper, kLower, kPedal, kPercussion, kVibrato, kVoicing, kRotor, kSpace, kOutput, kNoGroup };

// A port that carries no setting: its target is none and its range is empty, so port_default
// answers 0 for it.
constexpr plugin_port io(const char* symbol, const char* name, port_kind kind, uint8_t group = kNoGroup) {
  return {symbol, name, kind, port_target::none, 0, 0, false, false, 0, 0, nullptr, nullptr, group, port_unit::none};
}
// One drawbar, with the whole positions 0 to 8. It has no field pointer, since bank and bar locate
// the value in the engine's drawbar array.
constexpr plugin_port bar(const char* symbol, const char* name, uint8_t bank, uint8_t b) {
  // The group follows from the bank, which works because kUpper, kLower and kPedal are consecutive
  // and in bank order: bank 2 gives kUpper + 2 = kPedal.
  return {symbol,  name,    port_kind::control, port_target::drawbar, 0, 8, true, false, bank, b, nullptr,
          nullptr, static_cast<uint8_t>(kUpper + bank), port_unit::none};
}
constexpr plugin_port toggle(const char* symbol, const char* name, uint8_t j6_engine::*field, uint8_t group) {
  return {symbol, name, port_kind::control, port_target::field, 0, 1, true, true, 0, 0, field, nullptr, group,
          port_unit::none};
}
// The default range is 0 to 100; the speeds pass 50 to 150 and the echo feedback 0 to 90. A limit
// must stay within 0 to 255, as port_action narrows the value to a byte.
constexpr plugin_port amount(const char* symbol, const char* name, uint8_t j6_engine::*field, uint8_t group,
                             float lo = 0, float hi = 100) {
  return {symbol, name, port_kind::control, port_target::field, lo, hi, true, false, 0, 0, field, nullptr, group,
          port_unit::percent};
}
constexpr plugin_port choice(const char* symbol, const char* name, uint8_t j6_engine::*field, float lo, float hi,
                             const port_label* labels, uint8_t group) {
  return {symbol, name, port_kind::control, port_target::field, lo, hi, true, false, 0, 0, field, labels, group,
          port_unit::none};
}

}  // namespace

// The order must match the enum of group indices above, because ports refer to a group by position
// only.
const port_group plugin_groups[] = {
    {"upper", "Upper manual drawbars", false},
    {"lower", "Lower manual drawbars", false},
    {"pedal", "Pedal drawbars", false},
    {"percussion", "Percussion", false},
    {"vibrato", "Vibrato and chorus", false},
    {"voicing", "Voicing", false},
    {"rotor", "Rotor", false},
    {"space", "Echo and reverb", false},
    {"output", "Output", true},
};
// Checks the number of groups against the header, but not their order.
static_assert(sizeof(plugin_groups) / sizeof(plugin_groups[0]) == J6_GROUP_COUNT);

// Drawbars in bank order (upper, lower, pedal), bars 16' to 1'.
const plugin_port plugin_ports[] = {
    io("midi_in", "MIDI in", port_kind::midi_in),
    io("out_left", "Left", port_kind::audio_out, kOutput),
    io("out_right", "Right", port_kind::audio_out, kOutput),
    io("latency", "Latency", port_kind::latency_out),
    bar("upper_16", "Upper 16'", 0, 0),
    bar("upper_5_1_3", "Upper 5 1/3'", 0, 1),
    bar("upper_8", "Upper 8'", 0, 2),
    bar("upper_4", "Upper 4'", 0, 3),
    bar("upper_2_2_3", "Upper 2 2/3'", 0, 4),
    bar("upper_2", "Upper 2'", 0, 5),
    bar("upper_1_3_5", "Upper 1 3/5'", 0, 6),
    bar("upper_1_1_3", "Upper 1 1/3'", 0, 7),
    bar("upper_1", "Upper 1'", 0, 8),
    bar("lower_16", "Lower 16'", 1, 0),
    bar("lower_5_1_3", "Lower 5 1/3'", 1, 1),
    bar("lower_8", "Lower 8'", 1, 2),
    bar("lower_4", "Lower 4'", 1, 3),
    bar("lower_2_2_3", "Lower 2 2/3'", 1, 4),
    bar("lower_2", "Lower 2'", 1, 5),
    bar("lower_1_3_5", "Lower 1 3/5'", 1, 6),
    bar("lower_1_1_3", "Lower 1 1/3'", 1, 7),
    bar("lower_1", "Lower 1'", 1, 8),
    bar("pedal_16", "Pedal 16'", 2, 0),
    bar("pedal_5_1_3", "Pedal 5 1/3'", 2, 1),
    bar("pedal_8", "Pedal 8'", 2, 2),
    bar("pedal_4", "Pedal 4'", 2, 3),
    bar("pedal_2_2_3", "Pedal 2 2/3'", 2, 4),
    bar("pedal_2", "Pedal 2'", 2, 5),
    bar("pedal_1_3_5", "Pedal 1 3/5'", 2, 6),
    bar("pedal_1_1_3", "Pedal 1 1/3'", 2, 7),
    bar("pedal_1", "Pedal 1'", 2, 8),
    toggle("rotor_on", "Rotor on", &j6_engine::rotor_on, kRotor),
    toggle("rotor_fast", "Rotor fast", &j6_engine::rotor_fast, kRotor),
    toggle("percussion_on", "Percussion", &j6_engine::percussion_on, kPercussion),
    choice("percussion_harmonic", "Percussion harmonic", &j6_engine::percussion_harmonic, 2, 3, kPercussionHarmonics,
           kPercussion),
    choice("vibrato_mode", "Vibrato mode", &j6_engine::vibrato_mode, 0, 6, kVibratoModes, kVibrato),
    amount("vibrato_depth", "Vibrato depth", &j6_engine::vibrato_depth, kVibrato),
    amount("drive", "Drive", &j6_engine::drive, kVoicing),
    toggle("rock", "ROCK voicing", &j6_engine::rock, kVoicing),
    toggle("safe", "SAFE voicing", &j6_engine::safe, kVoicing),
    amount("echo_mix", "Echo mix", &j6_engine::delay_mix, kSpace),
    choice("reverb_type", "Reverb type", &j6_engine::reverb_type, 0, 4, kReverbTypes, kSpace),
    amount("reverb_mix", "Reverb mix", &j6_engine::reverb_mix, kSpace),
    {"master", "Master level", port_kind::control, port_target::master, 0, 1, false, false, 0, 0, nullptr, nullptr,
     kOutput, port_unit::coefficient},
    {"timing", "Timing", port_kind::control, port_target::timing, 0, 1, true, false, 0, 0, nullptr, kTimings, kOutput,
     port_unit::none},
    // The rest of the sound's settings, in the record's order.
    amount("click", "Key click", &j6_engine::click, kVoicing),
    amount("leakage", "Leakage", &j6_engine::leakage, kVoicing),
    amount("rotor_depth", "Rotor depth", &j6_engine::rotor_depth, kRotor),
    amount("rotor_mix", "Rotor mix", &j6_engine::rotor_mix, kRotor),
    amount("gain", "Gain", &j6_engine::gain, kVoicing),
    amount("tone", "Tone", &j6_engine::tone, kVoicing),
    amount("cabinet", "Cabinet", &j6_engine::cabinet, kRotor),
    amount("rotor_slow_speed", "Rotor slow speed", &j6_engine::rotor_slow_pct, kRotor, 50, 150),
    amount("rotor_fast_speed", "Rotor fast speed", &j6_engine::rotor_fast_pct, kRotor, 50, 150),
    amount("drum_speed", "Drum speed", &j6_engine::drum_speed_pct, kRotor, 50, 150),
    amount("echo_time", "Echo time", &j6_engine::delay_time, kSpace),
    amount("echo_feedback", "Echo feedback", &j6_engine::delay_feedback, kSpace, 0, 90),
    amount("echo_tone", "Echo tone", &j6_engine::delay_tone, kSpace),
    amount("reverb_decay", "Reverb decay", &j6_engine::reverb_decay, kSpace),
    amount("reverb_damp", "Reverb damping", &j6_engine::reverb_damp, kSpace),
    choice("osc_mode", "Oscillator", &j6_engine::osc_mode, 0, 1, kOscModes, kVoicing),
};
// A row added to the table needs J6_PORT_COUNT raised with it. The position of a row is its port
// index, so inserting one in the middle would shift every later port.
static_assert(sizeof(plugin_ports) / sizeof(plugin_ports[0]) == J6_PORT_COUNT);

// Works with any engine, not only one just reset: given an engine that a sound has been applied
// to, it answers the control values of that sound.
float port_default(const plugin_port& p, const j6_engine& power_on) {
  switch (p.target) {
    case port_target::drawbar:
      return power_on.drawbar[p.bank][p.bar];
    case port_target::field:
      return power_on.*p.field;
    case port_target::master:
      return 1.0f;
    // Timing has no counterpart in the engine, so it falls through to 0, which kTimings labels as
    // device blocks.
    case port_target::timing:
    case port_target::none:
      break;
  }
  return 0.0f;
}

// Clamping comes before rounding, so lround only sees finite values within the port's range;
// infinities end at the nearer limit.
int32_t port_value(const plugin_port& p, float v) {
  if (!(v >= p.min)) v = p.min;  // NaN goes to the minimum as well
  if (v > p.max) v = p.max;
  // The master is scaled after the clamp to 0..1, so 1.0 gives 32767 and 0.5 gives 16383.5, which
  // lround takes away from zero to 16384.
  if (p.target == port_target::master) return static_cast<int32_t>(std::lround(v * 32767.0f));
  return static_cast<int32_t>(std::lround(v));
}

// Expects a value that has already been through port_value for the same port.
midi_action port_action(const plugin_port& p, int32_t value) {
  midi_action a{};
  // The cast loses nothing for drawbars and fields, whose largest limit in the table is 150. A
  // master value can reach 32767 and would be cut.
  a.value = static_cast<uint8_t>(value);
  if (p.target == port_target::drawbar) {
    a.op = midi_op::drawbar;
    a.bank = p.bank;
    a.bar = p.bar;
  } else {
    // The master and timing rows would also land in this branch, but with a null field, so callers
    // have to handle those two before calling.
    a.op = midi_op::set_field;
    a.field = p.field;
  }
  return a;
}
