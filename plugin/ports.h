// The plugin's ports, in index order: one table that the plugin reads to
// apply a control and that the bundle generator writes into the plugin
// description, so that the Turtle file and the code cannot disagree.
//
// Every control's default is read from an engine just after j6_reset, so
// the plugin opens with the organ's power-on sound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "j6_engine.h"
#include "midi_map.h"

enum class port_kind : uint8_t { midi_in, audio_out, latency_out, control };

// What a control writes.
enum class port_target : uint8_t {
  none,
  drawbar,  // j6_drawbar(bank, bar, value): only the target, the ramp follows
  field,    // one parameter byte of the engine record
  master,   // the output level, Q15 0..32767, ramped per sample
  timing,   // the timeline's timing (plugin_timing): no engine setting
};

struct port_label {
  int value;
  const char* label;
};

// How the host shows a control's value (LV2 units).
enum class port_unit : uint8_t { none, percent, coefficient };

// The group a port belongs to in the host's view: the three manuals'
// drawbars, percussion, vibrato, voicing, rotor, echo and reverb, output.
struct port_group {
  const char* symbol;
  const char* label;
  bool stereo;  // the output's two channels
};
inline constexpr uint32_t J6_GROUP_COUNT = 9;
extern const port_group plugin_groups[J6_GROUP_COUNT];

struct plugin_port {
  const char* symbol;
  const char* name;
  port_kind kind;
  port_target target;
  // Controls: the range in the units the host shows.  Integer controls are
  // rounded to the nearest integer and clamped to [min, max].
  float min;
  float max;
  bool integer;
  bool toggle;
  uint8_t bank;  // drawbar
  uint8_t bar;   // drawbar
  uint8_t j6_engine::*field;
  const port_label* labels;  // enumeration values, null-terminated by label
  uint8_t group;             // index into plugin_groups, or J6_GROUP_COUNT for none
  port_unit unit;
};

inline constexpr uint32_t J6_PORT_MIDI = 0;
inline constexpr uint32_t J6_PORT_OUT_LEFT = 1;
inline constexpr uint32_t J6_PORT_OUT_RIGHT = 2;
inline constexpr uint32_t J6_PORT_LATENCY = 3;
inline constexpr uint32_t J6_PORT_FIRST_CONTROL = 4;
inline constexpr uint32_t J6_PORT_TIMING = 44;
// The settings of the sound added after the first 45 ports, which keep
// their indices.
inline constexpr uint32_t J6_PORT_COUNT = 61;

extern const plugin_port plugin_ports[J6_PORT_COUNT];

// The default of a control port: its value in `power_on`, an engine just
// after j6_reset, or full level for the master.
float port_default(const plugin_port& p, const j6_engine& power_on);

// A host's float value as the integer the control applies: for the master
// the Q15 gain round(v * 32767), otherwise round(v); both clamped to range.
int32_t port_value(const plugin_port& p, float v);

// The engine call a control's integer value makes, as a MIDI map action,
// so that controls and MIDI controllers change the engine through the same
// code (midi_do_action).  Not for the master and the timing, which are no
// engine settings.
midi_action port_action(const plugin_port& p, int32_t value);
