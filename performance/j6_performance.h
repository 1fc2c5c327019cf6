// The performance layer: turns the 27 performance keys into engine notes
// through keyboard zones, scales with quantizing, chords with a strummed
// attack and an octave shift, and captures and restores the whole sound as
// a 124-byte project record.
//
// The caller owns every record.  Every operation takes the performance
// record first and, when it reaches the engine, the engine record second.
// Operations that can refuse answer 1 or 0 and change nothing when they
// refuse.  Keys are 0..26; a set of keys is a 32-bit mask with bit k for
// key k (bits 27..31 are ignored).  Key k plays its notes with engine tag
// k + 1 and velocity 115, so one tagged note-off stops all of a key's notes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "j6_engine.h"

inline constexpr int J6_KEYS = 27;
inline constexpr int J6_ZONES = 4;
inline constexpr int J6_SLOT_NOTES = 6;
inline constexpr int J6_SCALES = 48;
inline constexpr int J6_CHORDS = 14;
inline constexpr uint32_t J6_KEY_MASK = (1u << J6_KEYS) - 1;
inline constexpr uint8_t J6_PERF_VELOCITY = 115;

// Zone roles; lookups treat every role above J6_ROLE_CHORD as free.
inline constexpr uint8_t J6_ROLE_NOTES = 0;
inline constexpr uint8_t J6_ROLE_CHORD = 1;
inline constexpr uint8_t J6_ROLE_FREE = 255;

// chord_switch values.
inline constexpr uint8_t J6_CHORDS_NEVER_SWITCHED = 0;
inline constexpr uint8_t J6_CHORDS_OFF = 1;
inline constexpr uint8_t J6_CHORDS_ON = 2;

struct j6_zone {
  uint8_t lo_key;  // a zone with lo_key > hi_key covers no key
  uint8_t hi_key;
  uint8_t role;    // J6_ROLE_NOTES, J6_ROLE_CHORD or free
  uint8_t manual;  // engine manual of the zone's notes; above 2 is silent
  int8_t octave;   // -4..+4, added to the global octave
  uint8_t attack;  // chord zones: strum spread 0..100
};
static_assert(sizeof(j6_zone) == 6);

// What one key is sounding or is about to sound.
struct j6_key_slot {
  uint8_t count;  // valid entries
  uint8_t note[J6_SLOT_NOTES];
  uint8_t manual[J6_SLOT_NOTES];
  uint8_t pending[J6_SLOT_NOTES];  // 1: scheduled, not yet started
  uint32_t due[J6_SLOT_NOTES];     // start frame on the `now` scale
};

struct j6_performance {
  j6_zone zones[J6_ZONES];  // zone 3 outranks 2, 1 and 0
  j6_key_slot keys[J6_KEYS];
  uint8_t chord_of_key[J6_KEYS];  // chord a key selects in a chord zone
  uint32_t press_order[J6_KEYS];  // press_counter at the key's last chord press
  uint32_t press_counter;
  uint8_t octave;  // global octave 0..8, 4 is the centre
  uint8_t root;    // used modulo 12
  uint8_t scale;   // used modulo 48
  uint8_t quantize;
  uint8_t extra_flag;  // carried through projects only
  uint8_t extra_mode;  // carried through projects only
  uint8_t chord_switch;
  uint32_t held_mask;   // the mask of the last j6_performance_keys call
  uint32_t now;         // frames rendered through j6_performance_render
  uint32_t rng;         // strum generator state
  uint32_t strum_mask;  // keys with notes still waiting to start
};

// The persisted sound, version 6.  Every field is a byte or a byte array,
// so the record has no padding and reads the same on any host; the two
// 32-bit fields are stored little-endian.
struct j6_project {
  uint8_t magic[4];    // "JJP6"
  uint8_t version[4];  // 6
  uint8_t drawbar[J6_BANKS * J6_BARS];
  j6_zone zones[J6_ZONES];  // a free zone's other bytes may hold anything
  uint8_t chord_of_key[J6_KEYS];
  uint8_t root;
  uint8_t scale;
  uint8_t quantize;
  uint8_t extra_flag;
  uint8_t rotor_fast;
  uint8_t rotor_on;
  uint8_t drive;
  uint8_t click;
  uint8_t leakage;
  uint8_t percussion_on;
  uint8_t percussion_harmonic;
  uint8_t vibrato_mode;
  uint8_t vibrato_depth;
  uint8_t rotor_depth;
  uint8_t rotor_mix;
  uint8_t rock;
  uint8_t gain;
  uint8_t tone;
  uint8_t cabinet;
  uint8_t rotor_slow_pct;
  uint8_t rotor_fast_pct;
  uint8_t drum_speed_pct;
  uint8_t delay_mix;
  uint8_t delay_time;
  uint8_t delay_feedback;
  uint8_t delay_tone;
  uint8_t reverb_type;
  uint8_t reverb_mix;
  uint8_t reverb_decay;
  uint8_t reverb_damp;
  uint8_t octave;
  uint8_t extra_mode;
  uint8_t chord_switch;
  uint8_t osc_mode;
  uint8_t checksum[4];  // FNV-1a 32 over everything before it
};
static_assert(sizeof(j6_project) == 124);
static_assert(offsetof(j6_project, zones) == 35);
static_assert(offsetof(j6_project, chord_of_key) == 59);
static_assert(offsetof(j6_project, root) == 86);
static_assert(offsetof(j6_project, rotor_fast) == 90);
static_assert(offsetof(j6_project, reverb_damp) == 115);
static_assert(offsetof(j6_project, octave) == 116);
static_assert(offsetof(j6_project, osc_mode) == 119);
static_assert(offsetof(j6_project, checksum) == 120);

inline constexpr uint32_t J6_PROJECT_VERSION = 6;
inline constexpr size_t J6_PROJECT_BODY = offsetof(j6_project, checksum);

// ---- tables -------------------------------------------------------------------

// Bit p set: the pitch class p semitones above the root is in the scale.
extern const std::array<uint16_t, J6_SCALES> scale_masks;
// Semitones above the played note; -1 marks an empty position.
extern const int8_t chord_intervals[J6_CHORDS][J6_SLOT_NOTES];

// ---- record, zones, scales and key filters -------------------------------------

// Clears the record and sets the defaults; touches no engine.
void j6_performance_init(j6_performance* perf);
// Whether the note's pitch class is in the current scale.
int j6_note_allowed(const j6_performance* perf, uint8_t note);
// Scale membership of note key + 53, whatever the octave and zones; 0 above key 26.
int j6_guide_key_allowed(const j6_performance* perf, uint8_t key);
// 0 for a key with no zone; 1 in a chord zone; else whether its mapped note is in the scale.
int j6_key_allowed(const j6_performance* perf, uint8_t key);
// The nearest note in the scale (the lower one on a tie); unchanged without quantize.
uint8_t j6_quantize_note(const j6_performance* perf, uint8_t note);
// Tagged note-off for all 27 keys; empties every slot and the press bookkeeping.
void j6_release_all(j6_performance* perf, j6_engine* engine);

// ---- chords -------------------------------------------------------------------

int j6_set_chord_enabled(j6_performance* perf, j6_engine* engine, uint8_t enable);
int j6_chord_enabled(const j6_performance* perf);
// Attack of the highest-numbered chord zone; 0 without chord mode.
uint8_t j6_chord_attack(const j6_performance* perf);
int j6_set_chord_attack(j6_performance* perf, uint8_t attack);
int j6_chord_selector_key(const j6_performance* perf, uint8_t key);
int j6_assign_chord_key(j6_performance* perf, uint8_t key, uint8_t chord);
// The held chord key pressed last, or -1.
int j6_active_chord_key(const j6_performance* perf);
// Its chord 0..13, or -1.
int j6_active_chord(const j6_performance* perf);

// ---- performance keys and render ---------------------------------------------

// Applies the complete set of held keys: stops released keys, starts pressed ones.
void j6_performance_keys(j6_performance* perf, j6_engine* engine, uint32_t mask);
// Moves the global octave by delta (clamped to 0..8) and replays `mask`.
int j6_shift_octave(j6_performance* perf, j6_engine* engine, int8_t delta, uint32_t mask);
// Renders like j6_render_stereo, starting each waiting strum tone on its frame.
void j6_performance_render(j6_performance* perf, j6_engine* engine, int16_t* out, uint32_t frames);

// ---- projects -----------------------------------------------------------------

void j6_project_capture(j6_project* project, const j6_performance* perf, const j6_engine* engine);
int j6_project_valid(const j6_project* project);
// Loads a valid record; an invalid one leaves both records untouched.
int j6_project_apply(const j6_project* project, j6_performance* perf, j6_engine* engine);
// FNV-1a 32 over the record's first J6_PROJECT_BODY bytes.
uint32_t j6_project_checksum(const j6_project* project);
