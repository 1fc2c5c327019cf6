#include "ports.h"

#include <cmath>

namespace {

constexpr port_label kPercussionHarmonics[] = {{2, "Second"}, {3, "Third"}, {0, nullptr}};
constexpr port_label kVibratoModes[] = {{0, "Off"}, {1, "V1"}, {2, "V2"}, {3, "V3"},
                                        {4, "C1"},  {5, "C2"}, {6, "C3"}, {0, nullptr}};
constexpr port_label kReverbTypes[] = {{0, "Off"},    {1, "Room 1"},  {2, "Room 2"},
                                       {3, "Room 3"}, {4, "Longest"}, {0, nullptr}};

constexpr port_label kTimings[] = {{0, "Device blocks"}, {1, "Sample-accurate"}, {0, nullptr}};

constexpr plugin_port io(const char* symbol, const char* name, port_kind kind) {
  return {symbol, name, kind, port_target::none, 0, 0, false, false, 0, 0, nullptr, nullptr};
}
constexpr plugin_port bar(const char* symbol, const char* name, uint8_t bank, uint8_t b) {
  return {symbol, name, port_kind::control, port_target::drawbar, 0, 8, true, false, bank, b, nullptr, nullptr};
}
constexpr plugin_port toggle(const char* symbol, const char* name, uint8_t j6_engine::*field) {
  return {symbol, name, port_kind::control, port_target::field, 0, 1, true, true, 0, 0, field, nullptr};
}
constexpr plugin_port amount(const char* symbol, const char* name, uint8_t j6_engine::*field) {
  return {symbol, name, port_kind::control, port_target::field, 0, 100, true, false, 0, 0, field, nullptr};
}
constexpr plugin_port choice(const char* symbol, const char* name, uint8_t j6_engine::*field, float lo, float hi,
                             const port_label* labels) {
  return {symbol, name, port_kind::control, port_target::field, lo, hi, true, false, 0, 0, field, labels};
}

}  // namespace

// Drawbars in bank order (upper, lower, pedal), bars 16' to 1'.
const plugin_port plugin_ports[] = {
    io("midi_in", "MIDI in", port_kind::midi_in),
    io("out_left", "Left", port_kind::audio_out),
    io("out_right", "Right", port_kind::audio_out),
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
    toggle("rotor_on", "Rotor on", &j6_engine::rotor_on),
    toggle("rotor_fast", "Rotor fast", &j6_engine::rotor_fast),
    toggle("percussion_on", "Percussion", &j6_engine::percussion_on),
    choice("percussion_harmonic", "Percussion harmonic", &j6_engine::percussion_harmonic, 2, 3, kPercussionHarmonics),
    choice("vibrato_mode", "Vibrato mode", &j6_engine::vibrato_mode, 0, 6, kVibratoModes),
    amount("vibrato_depth", "Vibrato depth", &j6_engine::vibrato_depth),
    amount("drive", "Drive", &j6_engine::drive),
    toggle("rock", "ROCK voicing", &j6_engine::rock),
    toggle("safe", "SAFE voicing", &j6_engine::safe),
    amount("echo_mix", "Echo mix", &j6_engine::delay_mix),
    choice("reverb_type", "Reverb type", &j6_engine::reverb_type, 0, 4, kReverbTypes),
    amount("reverb_mix", "Reverb mix", &j6_engine::reverb_mix),
    {"master", "Master level", port_kind::control, port_target::master, 0, 1, false, false, 0, 0, nullptr, nullptr},
    {"timing", "Timing", port_kind::control, port_target::timing, 0, 1, true, false, 0, 0, nullptr, kTimings},
};
static_assert(sizeof(plugin_ports) / sizeof(plugin_ports[0]) == J6_PORT_COUNT);

float port_default(const plugin_port& p, const j6_engine& power_on) {
  switch (p.target) {
    case port_target::drawbar:
      return power_on.drawbar[p.bank][p.bar];
    case port_target::field:
      return power_on.*p.field;
    case port_target::master:
      return 1.0f;
    case port_target::timing:
    case port_target::none:
      break;
  }
  return 0.0f;
}

int32_t port_value(const plugin_port& p, float v) {
  if (!(v >= p.min)) v = p.min;  // NaN goes to the minimum as well
  if (v > p.max) v = p.max;
  if (p.target == port_target::master) return static_cast<int32_t>(std::lround(v * 32767.0f));
  return static_cast<int32_t>(std::lround(v));
}

midi_action port_action(const plugin_port& p, int32_t value) {
  midi_action a{};
  a.value = static_cast<uint8_t>(value);
  if (p.target == port_target::drawbar) {
    a.op = midi_op::drawbar;
    a.bank = p.bank;
    a.bar = p.bar;
  } else {
    a.op = midi_op::set_field;
    a.field = p.field;
  }
  return a;
}
