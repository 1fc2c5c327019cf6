// The J6 organ engine: one plain record holds the whole instrument, and
// free functions over it key notes and render interleaved 16-bit stereo
// PCM at 44100 Hz.  Integer arithmetic only, no heap, no global state.
//
// The record's byte image is part of the contract: hosts hash all of it,
// alignment gaps included, so field order and widths below are binding.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int J6_VOICES = 12;
inline constexpr int J6_WHEELS = 91;
inline constexpr int J6_BANKS = 3;
inline constexpr int J6_BARS = 9;
inline constexpr uint32_t J6_SAMPLE_RATE = 44100;

struct j6_voice {
  uint32_t click_seed;   // key-click noise generator state
  uint32_t tag;          // note tag, 0 for untagged notes
  uint16_t level;        // envelope, Q15
  uint16_t age;          // samples since note-on, stops at 0xFFFF
  uint16_t release_age;  // samples since release, counts to 75
  uint8_t wheel[J6_BARS];
  uint8_t note;
  uint8_t manual;  // 0 upper, 1 lower, 2 pedal
  uint8_t velocity;
  uint8_t active;
  uint8_t released;
  uint8_t leak_wheel;
};
static_assert(sizeof(j6_voice) == 32);

struct j6_engine {
  j6_voice voice[J6_VOICES];
  uint8_t drawbar[J6_BANKS][J6_BARS];
  uint32_t drawbar_gain[J6_BANKS * J6_BARS];  // pull_q8 << 8 when settled
  int32_t wheel_value[J6_WHEELS];
  int32_t wheel_drive[J6_WHEELS];
  uint8_t wheel_leak[J6_WHEELS];
  uint8_t wheel_list[J6_WHEELS];
  uint8_t wheel_list_count;
  uint8_t steady_off;
  uint8_t osc_mode;  // 0 organ, 1 saw
  uint8_t saw_band[J6_WHEELS];
  uint16_t saw_blend;  // organ-to-saw crossfade, Q15
  uint32_t wheel_stamp[J6_WHEELS];
  uint32_t clock;
  uint32_t clock_spare;
  uint32_t wheel_synced[J6_WHEELS];
  uint32_t wheel_phase[J6_WHEELS];
  uint32_t wheel_inc[J6_WHEELS];
  uint32_t horn_phase;
  uint32_t horn_speed;
  uint32_t drum_phase;
  uint32_t drum_speed;
  // host parameters: rotor
  uint8_t rotor_fast;
  uint8_t rotor_on;
  uint8_t rotor_slow_pct;
  uint8_t rotor_fast_pct;
  uint8_t drum_speed_pct;
  uint16_t headroom_gain;
  uint16_t input_guard_gain;
  uint16_t output_guard_gain;
  uint32_t input_guard_peak;
  // host parameters: sound
  uint8_t percussion_on;
  uint8_t percussion_harmonic;
  uint8_t drive;
  uint8_t click;
  uint8_t leakage;
  uint8_t vibrato_mode;
  uint8_t vibrato_depth;
  uint8_t rotor_depth;
  uint8_t rotor_mix;
  uint8_t rock;
  uint8_t gain;
  uint8_t tone;
  uint8_t cabinet;
  uint8_t delay_mix;
  uint8_t delay_time;
  uint8_t delay_feedback;
  uint8_t delay_tone;
  uint8_t reverb_type;
  uint8_t reverb_mix;
  uint8_t reverb_decay;
  uint8_t reverb_damp;
  uint16_t vibrato_mix;
  uint32_t tail_hold;
  uint32_t space_clear_pos;
  uint8_t sounding;
  uint8_t safe;
  uint16_t out_fade;
  uint8_t tail_clean;
  uint16_t rock_mix;
  uint8_t held_upper;
  uint8_t percussion_latched;
  uint8_t percussion_wheel;
  uint32_t percussion_env;
  uint32_t vibrato_phase;
  uint32_t vibrato_pos;
  uint32_t rotor_pos;
  int32_t dc_track;
  int32_t split_lp[2];
  int32_t drive_hp;
  int32_t slew;
  int32_t cab_lp_slow;
  int32_t cab_lp_fast;
  int32_t cab_lp_mid;
  int32_t sag;
  uint32_t delay_pos;
  uint32_t reverb_pos;
  int32_t reverb_lp_a;
  int32_t reverb_lp_b;
  int32_t reverb_lp_c;
  int16_t delay_line[16384];
  int16_t reverb_line_a[1024];
  int16_t reverb_line_b[2048];
  int16_t reverb_line_c[4096];
  int16_t reverb_diffuse[512];
  int16_t vibrato_line[512];
  int16_t horn_line[1024];
  int16_t drum_line[1024];
};

// The layout is an external interface: pin the size and a spread of offsets.
static_assert(sizeof(j6_engine) == 56388);
static_assert(alignof(j6_engine) == 4);
static_assert(offsetof(j6_engine, drawbar) == 384);
static_assert(offsetof(j6_engine, drawbar_gain) == 412);
static_assert(offsetof(j6_engine, wheel_list_count) == 1430);
static_assert(offsetof(j6_engine, saw_blend) == 1524);
static_assert(offsetof(j6_engine, wheel_stamp) == 1528);
static_assert(offsetof(j6_engine, clock) == 1892);
static_assert(offsetof(j6_engine, wheel_phase) == 2264);
static_assert(offsetof(j6_engine, horn_phase) == 2992);
static_assert(offsetof(j6_engine, rotor_fast) == 3008);
static_assert(offsetof(j6_engine, headroom_gain) == 3014);
static_assert(offsetof(j6_engine, input_guard_peak) == 3020);
static_assert(offsetof(j6_engine, percussion_on) == 3024);
static_assert(offsetof(j6_engine, reverb_damp) == 3044);
static_assert(offsetof(j6_engine, vibrato_mix) == 3046);
static_assert(offsetof(j6_engine, out_fade) == 3058);
static_assert(offsetof(j6_engine, rock_mix) == 3062);
static_assert(offsetof(j6_engine, percussion_env) == 3068);
static_assert(offsetof(j6_engine, reverb_lp_c) == 3136);
static_assert(offsetof(j6_engine, delay_line) == 3140);
static_assert(offsetof(j6_engine, reverb_diffuse) == 50244);
static_assert(offsetof(j6_engine, drum_line) == 54340);

// ---- reset and keying -------------------------------------------------------

// Power-on state: clears all 56388 bytes, then seeds wheels and parameters.
void j6_reset(j6_engine* e);

// Ignored when manual > 2, velocity == 0 or note > 127.
void j6_note_on_tagged(j6_engine* e, uint8_t note, uint8_t manual, uint8_t velocity, uint32_t tag);
void j6_note_on(j6_engine* e, uint8_t note, uint8_t manual, uint8_t velocity);
// Releases untagged held voices of this note and manual.
void j6_note_off(j6_engine* e, uint8_t note, uint8_t manual);
// Releases every held voice with this tag; tag 0 is ignored.
void j6_note_off_tagged(j6_engine* e, uint32_t tag);
// Positions above 8 clamp to 8; ignored when bank > 2 or bar > 8.
void j6_drawbar(j6_engine* e, uint8_t bank, uint8_t bar, uint8_t position);
// Silences voices, percussion, effect tails and guards at once.
void j6_panic(j6_engine* e);

// The wheel that drawbar `drawbar` (0..8) uses for key `note`; 0 for drawbar > 8.
uint8_t j6_tonewheel_index(uint8_t note, uint8_t drawbar);

// ---- render -------------------------------------------------------------------

// Renders `frames` interleaved stereo frames (left first) into `out`.
// A null `out` changes nothing; `frames` 0 still runs the block setup.
void j6_render_stereo(j6_engine* e, int16_t* out, uint32_t frames);

// ---- effect blocks shared by keying and render --------------------------------

// Zeroes every effect state that would keep sounding; marks the tail clean.
void j6_clear_fx_tail(j6_engine* e);
// Output guard: limits the stereo pair after the space stage.
void j6_output_guard(j6_engine* e, int32_t* left, int32_t* right);

// ---- tables generated by rule (see engine/tables.h for the rules) -----------

extern const int16_t j6_sine[2048];
extern const uint32_t j6_note_inc[128];
extern const int8_t j6_wheel_even[J6_WHEELS];
extern const int8_t j6_wheel_odd[J6_WHEELS];
extern const uint16_t j6_wheel_gain[J6_WHEELS];
extern const uint8_t j6_saw_harmonics[8];
extern const int16_t j6_saw_lut[8][512];
extern const int8_t b3_offset[J6_BARS];
extern const uint16_t pull_q8[9];
extern const int8_t j6_rotor_breathe[2048];
extern const uint16_t j6_clip_16500[2049];
extern const uint16_t j6_clip_20500[2049];
extern const uint16_t j6_clip_30000[2049];
extern const uint16_t j6_guard_input_q15[1024];
extern const uint16_t j6_guard_output_q15[1024];
