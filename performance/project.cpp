// The project record: capture, validation and apply.
//
// Validation is the boundary between stored (possibly foreign or damaged)
// bytes and the live records: apply checks a private copy of the record and
// loads from that same copy, so nothing changes unless every rule holds for
// exactly the bytes that are loaded.
#include <cstring>

#include "perf_internal.h"

namespace {

constexpr uint8_t project_magic[4] = {'J', 'J', 'P', '6'};

// An engine setting stored as one byte of the record, with its valid range;
// `or_zero` also admits 0 (the speed percentages, where 0 means built-in).
struct engine_setting {
  uint8_t j6_project::*stored;
  uint8_t j6_engine::*live;
  uint8_t lo, hi;
  bool or_zero;
};

// In record order; osc_mode is applied last, after everything else.
constexpr engine_setting engine_settings[] = {
    {&j6_project::rotor_fast, &j6_engine::rotor_fast, 0, 1, false},
    {&j6_project::rotor_on, &j6_engine::rotor_on, 0, 1, false},
    {&j6_project::drive, &j6_engine::drive, 0, 100, false},
    {&j6_project::click, &j6_engine::click, 0, 100, false},
    {&j6_project::leakage, &j6_engine::leakage, 0, 100, false},
    {&j6_project::percussion_on, &j6_engine::percussion_on, 0, 1, false},
    {&j6_project::percussion_harmonic, &j6_engine::percussion_harmonic, 2, 3, false},
    {&j6_project::vibrato_mode, &j6_engine::vibrato_mode, 0, 6, false},
    {&j6_project::vibrato_depth, &j6_engine::vibrato_depth, 0, 100, false},
    {&j6_project::rotor_depth, &j6_engine::rotor_depth, 0, 100, false},
    {&j6_project::rotor_mix, &j6_engine::rotor_mix, 0, 100, false},
    {&j6_project::rock, &j6_engine::rock, 0, 1, false},
    {&j6_project::gain, &j6_engine::gain, 0, 100, false},
    {&j6_project::tone, &j6_engine::tone, 0, 100, false},
    {&j6_project::cabinet, &j6_engine::cabinet, 0, 100, false},
    {&j6_project::rotor_slow_pct, &j6_engine::rotor_slow_pct, 50, 150, true},
    {&j6_project::rotor_fast_pct, &j6_engine::rotor_fast_pct, 50, 150, true},
    {&j6_project::drum_speed_pct, &j6_engine::drum_speed_pct, 50, 150, true},
    {&j6_project::delay_mix, &j6_engine::delay_mix, 0, 100, false},
    {&j6_project::delay_time, &j6_engine::delay_time, 0, 100, false},
    {&j6_project::delay_feedback, &j6_engine::delay_feedback, 0, 90, false},
    {&j6_project::delay_tone, &j6_engine::delay_tone, 0, 100, false},
    {&j6_project::reverb_type, &j6_engine::reverb_type, 0, 4, false},
    {&j6_project::reverb_mix, &j6_engine::reverb_mix, 0, 100, false},
    {&j6_project::reverb_decay, &j6_engine::reverb_decay, 0, 100, false},
    {&j6_project::reverb_damp, &j6_engine::reverb_damp, 0, 100, false},
};
static_assert(sizeof engine_settings / sizeof engine_settings[0] == 26);

constexpr engine_setting osc_mode_setting = {&j6_project::osc_mode, &j6_engine::osc_mode, 0, 1, false};

// A performance setting stored as one byte of the record.
struct perf_setting {
  uint8_t j6_project::*stored;
  uint8_t j6_performance::*live;
  uint8_t hi;  // valid values 0..hi
};

// chord_switch is stored differently from how it is captured, so it is
// checked here and copied by hand.
constexpr perf_setting perf_settings[] = {
    {&j6_project::root, &j6_performance::root, 11},
    {&j6_project::scale, &j6_performance::scale, J6_SCALES - 1},
    {&j6_project::quantize, &j6_performance::quantize, 1},
    {&j6_project::extra_flag, &j6_performance::extra_flag, 1},
    {&j6_project::octave, &j6_performance::octave, 8},
    {&j6_project::extra_mode, &j6_performance::extra_mode, 2},
};

bool in_range(uint8_t v, const engine_setting& s) { return (v >= s.lo && v <= s.hi) || (s.or_zero && v == 0); }

bool zone_valid(const j6_zone& z) {
  if (z.role == J6_ROLE_FREE) return true;  // its other bytes are not used
  if (z.role != J6_ROLE_NOTES && z.role != J6_ROLE_CHORD) return false;
  return z.lo_key <= z.hi_key && z.hi_key < J6_KEYS && z.manual <= 2 && z.octave >= -4 && z.octave <= 4 &&
         z.attack <= 100;
}

void put_u32le(uint8_t out[4], uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get_u32le(const uint8_t in[4]) {
  return in[0] | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
         static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

uint32_t j6_project_checksum(const j6_project* project) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(project);
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < J6_PROJECT_BODY; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

void j6_project_capture(j6_project* project, const j6_performance* perf, const j6_engine* engine) {
  if (!project || !perf || !engine) return;
  std::memset(project, 0, sizeof *project);
  std::memcpy(project->magic, project_magic, sizeof project_magic);
  put_u32le(project->version, J6_PROJECT_VERSION);
  std::memcpy(project->drawbar, engine->drawbar, sizeof project->drawbar);
  std::memcpy(project->zones, perf->zones, sizeof project->zones);
  std::memcpy(project->chord_of_key, perf->chord_of_key, sizeof project->chord_of_key);
  for (const perf_setting& s : perf_settings) project->*s.stored = perf->*s.live;
  for (const engine_setting& s : engine_settings) project->*s.stored = engine->*s.live;
  // a record that was never switched is stored as switched on
  project->chord_switch = perf->chord_switch == J6_CHORDS_OFF ? J6_CHORDS_OFF : J6_CHORDS_ON;
  project->*osc_mode_setting.stored = engine->*osc_mode_setting.live;
  put_u32le(project->checksum, j6_project_checksum(project));
}

int j6_project_valid(const j6_project* project) {
  if (!project) return 0;
  if (std::memcmp(project->magic, project_magic, sizeof project_magic) != 0) return 0;
  if (get_u32le(project->version) != J6_PROJECT_VERSION) return 0;
  if (get_u32le(project->checksum) != j6_project_checksum(project)) return 0;
  for (const j6_zone& z : project->zones)
    if (!zone_valid(z)) return 0;
  for (uint8_t c : project->chord_of_key)
    if (c >= J6_CHORDS) return 0;
  for (uint8_t d : project->drawbar)
    if (d > 8) return 0;
  for (const perf_setting& s : perf_settings)
    if (project->*s.stored > s.hi) return 0;
  for (const engine_setting& s : engine_settings)
    if (!in_range(project->*s.stored, s)) return 0;
  if (project->chord_switch > J6_CHORDS_ON) return 0;
  if (!in_range(project->*osc_mode_setting.stored, osc_mode_setting)) return 0;
  return 1;
}

int j6_project_apply(const j6_project* project, j6_performance* perf, j6_engine* engine) {
  if (!project || !perf || !engine) return 0;
  j6_project r;
  std::memcpy(&r, project, sizeof r);
  if (!j6_project_valid(&r)) return 0;

  j6_release_all(perf, engine);
  j6_panic(engine);
  std::memcpy(engine->drawbar, r.drawbar, sizeof r.drawbar);
  std::memcpy(perf->zones, r.zones, sizeof r.zones);
  std::memcpy(perf->chord_of_key, r.chord_of_key, sizeof r.chord_of_key);
  for (const perf_setting& s : perf_settings) perf->*s.live = r.*s.stored;
  for (const engine_setting& s : engine_settings) engine->*s.live = r.*s.stored;
  perf->chord_switch = r.chord_switch;
  engine->*osc_mode_setting.live = r.*osc_mode_setting.stored;
  return 1;
}
