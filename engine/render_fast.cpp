// Render variants a, b and c: one core built around the work a frame really
// needs.  They differ only in how steady-chord mode is entered: a gathers the
// weights through a bank table, b per voice, and c per voice after a second
// look at the steadiness condition.
//
// The block is classified once (render_path.h) and then rendered in chunks
// of frames, each stage over the whole chunk with the stage's switches known:
// - every wheel a chunk needs is evaluated once per frame, wheel loop
//   outermost, into a per-frame buffer (per-voice summing) or straight into
//   the weighted sums (steady chords);
// - the voices' bar lists are flattened once per block into (wheel slot,
//   gain) pairs;
// - a stage that is off for the block (percussion idle, scanner dry, rotor
//   stopped, echo or reverb off) costs nothing, and the voicing runs only
//   the part its crossfade weight needs;
// - an idle engine past its clearing walk takes the silent shortcut, whose
//   drawbar ramp stops at the first step that moves nothing.
// - shaped organ wheels come from tables written at build time
//   (shaped_wheels.h): whole-wheel tables where the build has them, else
//   the split tables; on x86-64 the wheel loops over whole-wheel tables run
//   in SSE2 or, where the processor has it, AVX2 (wheel_kernel.h).
// Blocks outside these paths (clock wrap inside the block, a moving saw
// crossfade, an empty block) take the frame-by-frame loop, which is the
// same arithmetic one frame at a time.
//
// Frames of one wheel are sampled on a prefix of the block: a voice that ends
// in the block samples nothing from its end frame on, and the percussion stops
// sampling when its envelope reaches 0.  Each wheel's record fields are left
// as sampling it frame by frame would leave them.
//
// Scaling and overflow (the stages keep their own, see their headers):
// wheel samples are within +-35798; the steady weights of all wheels add up
// to at most 12 voices x 9 bars x 256, so the weighted sum of a frame stays
// below 35798 x 27648 < 2^31 and is taken in 32 bits, as is the leak sum
// (counts add up to at most 12).  The voice sum U and U x level stay in 32
// bits as in the per-voice form (the crossfade of saw and organ, where the
// level product needs 64 bits, is not a fast path).
//
// Working data lives on the stack for the call, sized by what a chunk of
// the path samples: a per-voice chunk's wheel buffer (91 wheels x 16 frames
// of int32), its wheel set and voice lists and 16 frames of stage buffers,
// about 8.3 KB; a steady chunk's percussion wheels (12 x 64 frames) and 64
// frames of stage buffers, about 6.1 KB (GCC 12, Cortex-M4, -O2).
#include <cstring>

#include "conditioning.h"
#include "fixed_point.h"
#include "guards.h"
#include "percussion.h"
#include "render_chain.h"
#include "render_loop.h"
#include "render_path.h"
#include "render_variants.h"
#include "rotor.h"
#include "saw_blend.h"
#include "scanner.h"
#include "shaped_wheels.h"
#include "space.h"
#include "summing.h"
#include "tails.h"
#include "tonewheel.h"
#include "voicing.h"
#include "wheel_kernel.h"
#if J6_VECTOR_X86
#include "echo_vector.h"
#include "rotor_vector.h"
#include "scanner_vector.h"
#include "wheel_vector.h"
#endif

render_path classify_block(const j6_engine* e, uint32_t frames) {
  render_path p{};
  if (e->osc_mode == 1 && e->saw_blend == 0x7FFF)
    p.wheels = wheel_path::saw;
  else if (e->osc_mode != 1 && e->saw_blend == 0)
    p.wheels = e->safe != 0 ? wheel_path::sine : wheel_path::organ;
  else
    p.wheels = wheel_path::blend;

  if (e->safe != 0)
    p.voicing = e->rock == 1 ? voicing_path::safe_rock : voicing_path::safe_b3;
  else if (e->rock == 1 && e->rock_mix == 0x7FFF)
    p.voicing = voicing_path::rock;
  else if (e->rock != 1 && e->rock_mix == 0)
    p.voicing = voicing_path::b3;
  else
    p.voicing = voicing_path::crossfade;

  const bool taps = e->rotor_on != 0 && e->rotor_mix != 0;
  if (e->safe != 0)
    p.rotor = taps ? rotor_path::light : rotor_path::off;
  else if (taps)
    p.rotor = rotor_path::full;
  else if (e->rotor_on == 0 && e->horn_speed == 0 && e->drum_speed == 0)
    p.rotor = rotor_path::still;
  else
    p.rotor = rotor_path::dry;

  p.scanner_wet = scanner_active(e) || e->vibrato_mix != 0;
  p.echo = e->delay_mix != 0;
  p.reverb = e->reverb_type != 0 && e->reverb_mix != 0;
  p.percussion = e->percussion_on != 0 && e->percussion_env != 0;

  if (silent_shortcut_applies(e, frames))
    p.summing = sum_path::shortcut;
  else if (frames == 0 || frames > 0xFFFFFFFFu - e->clock || p.wheels == wheel_path::blend)
    p.summing = sum_path::general;
  else if (steady_chord_eligible(e))
    p.summing = sum_path::steady;
  else
    p.summing = sum_path::voices;
  return p;
}

namespace {

// Chunk lengths.  Per-voice chunks are 16 frames so that the drawbar ramp
// steps (frames 0, 16, 32, ... of the call) fall on chunk starts; steady
// chords have no ramp and take longer chunks.
constexpr uint32_t kVoiceChunk = 16;
constexpr uint32_t kSteadyChunk = 64;
constexpr uint32_t kMaxChunk = kSteadyChunk;
// The buffers hold what a chunk of each path samples: a per-voice chunk
// every wheel, a steady chunk only the percussion's (one per voice at most).
constexpr uint32_t kVoiceWheels = J6_WHEELS;
constexpr uint32_t kSteadyWheels = J6_VOICES;

constexpr uint8_t kNoSlot = 0xFF;

// ---- wheels -------------------------------------------------------------------

// The kernel a block's wheel loops use, and the kernels they reached.
struct kernel_use {
  wheel_kernel kernel;
  uint32_t reached;  // bits 1 << kernel
};

constexpr uint32_t kernel_bit(wheel_kernel k) { return 1u << static_cast<int>(k); }

struct wheel_shape {
  int32_t even;
  int32_t odd;
  int32_t gain;
  const int16_t* saw;
  const int32_t* table;  // the wheel's whole-wheel table, or null: the split rows
  shaped_rows rows;
};

// What shape_at<K> needs of wheel w, and no more.
template <wheel_path K>
[[gnu::always_inline]] inline wheel_shape shape_of(const j6_engine* e, uint8_t w, wheel_kernel k) {
  wheel_shape s{};
  if constexpr (K == wheel_path::saw) s.saw = j6_saw_lut[e->saw_band[w]];
  if constexpr (K == wheel_path::organ) {
    s.even = wheel_even_weight(e, w);
    s.odd = wheel_odd_weight(e, w);
    s.gain = j6_wheel_gain[w];
#if J6_SHAPED_WHEEL_TABLE
    // the whole-wheel table holds the wheel's own weights only
    if (k != wheel_kernel::split && s.even == j6_wheel_even[w] && s.odd == j6_wheel_odd[w]) {
      s.table = j6_shaped_wheel[w];
      return s;
    }
#endif
    s.rows = shaped_rows_for(s.even, s.odd);
  }
  (void)k;
  return s;
}

// wheel_sample for a block whose wheel path is K.
template <wheel_path K>
inline int32_t shape_at(const wheel_shape& s, uint32_t p) {
  if constexpr (K == wheel_path::sine)
    return j6_sine[p >> 21];
  else if constexpr (K == wheel_path::organ)
    return s.table != nullptr ? s.table[p >> 20] : shaped_split(s.rows, s.gain, p);
  else
    return saw_shape(s.saw, p);
}

// Frames [0, n) of one wheel after phase p, scalar: f(i, sample) for each.
// Returns the phase of the last frame.
template <wheel_path K, typename F>
inline uint32_t wheel_run(const wheel_shape& sh, uint32_t p, uint32_t inc, uint32_t n, kernel_use& use, F f) {
  if constexpr (K == wheel_path::organ) {
    if (sh.table != nullptr) {
      use.reached |= kernel_bit(wheel_kernel::table);
      const int32_t* table = sh.table;
#pragma GCC unroll 16
      for (uint32_t i = 0; i < n; ++i) {
        p += inc;
        f(i, table[p >> 20]);
      }
      return p;
    }
    use.reached |= kernel_bit(wheel_kernel::split);
  }
#pragma GCC unroll 16
  for (uint32_t i = 0; i < n; ++i) {
    p += inc;
    f(i, shape_at<K>(sh, p));
  }
  return p;
}

// AVX2's wheel loops take an organ wheel with a whole-wheel table.  SSE2
// has no gather and no 32-bit multiply, and its wheel loops cost more than
// the scalar table loop (on chord 1595 against 1393 instructions a frame,
// 171 against 157 ns): the SSE2 kernel keeps the scalar loop.
template <wheel_path K>
inline bool vector_wheel(const wheel_shape& sh, const kernel_use& use) {
  return K == wheel_path::organ && sh.table != nullptr && use.kernel == wheel_kernel::avx2;
}

// The distinct wheels a block samples through the cache (at most Cap), each
// with the number of frames (from the block start) on which it is sampled.
template <uint32_t Cap>
struct wheel_set {
  uint8_t count;
  uint8_t slot_of[J6_WHEELS];
  uint8_t wheel[Cap];
  uint32_t frames[Cap];
  uint32_t phase[Cap];  // at the block start, then at the last frame evaluated
  int32_t value[Cap];   // sample at that frame
};

template <class Set>
void set_clear(Set* s) {
  s->count = 0;
  std::memset(s->slot_of, kNoSlot, sizeof s->slot_of);
}

// Adds wheel w, its phase brought to the block's start clock.
//
// The phase is set here, slot by slot, rather than by a loop over the slots
// once the set is complete: GCC 12.2 at -O1 compiles such a loop (one
// counter indexing the byte array `wheel` and the word array `phase`) into
// a store whose address is based on a literal null pointer, its late
// pure-const pass then takes that store for a null dereference, declares
// the loop's function pure, and the caller deletes the call, leaving
// `phase` uninitialised (tests/compiler/null_base_store.cpp is the reduced
// case; tools/differential-levels checks that no such store is left).
template <class Set>
uint8_t set_add(const j6_engine* e, Set* s, uint8_t w, uint32_t frames) {
  uint8_t k = s->slot_of[w];
  if (k == kNoSlot) {
    k = s->count++;
    s->slot_of[w] = k;
    s->wheel[k] = w;
    s->frames[k] = 0;
    s->phase[k] = e->wheel_phase[w] + (e->clock - e->wheel_synced[w]) * e->wheel_inc[w];
  }
  if (frames > s->frames[k]) s->frames[k] = frames;
  return k;
}

// Frames [start, start + n) of the block, slot k at buf[k * stride + i].
template <wheel_path K, class Set>
void set_evaluate(const j6_engine* e, Set* s, uint32_t start, uint32_t n, int32_t* buf, uint32_t stride,
                  kernel_use& use) {
  for (uint8_t k = 0; k < s->count; ++k) {
    if (s->frames[k] <= start) continue;
    const uint32_t m = s->frames[k] - start < n ? s->frames[k] - start : n;
    const uint8_t w = s->wheel[k];
    const wheel_shape sh = shape_of<K>(e, w, use.kernel);
    const uint32_t inc = e->wheel_inc[w];
    int32_t* out = buf + k * stride;
#if J6_VECTOR_X86
    if (vector_wheel<K>(sh, use)) {
      use.reached |= kernel_bit(use.kernel);
      s->phase[k] = wheel_fill_avx2(sh.table, s->phase[k], inc, out, m);
      s->value[k] = out[m - 1];
      continue;
    }
#endif
    const auto put = [out](uint32_t i, int32_t r) { out[i] = r; };
    // a whole chunk (the stride is the chunk's length) runs without a test per frame
    s->phase[k] = m == stride ? wheel_run<K>(sh, s->phase[k], inc, stride, use, put)
                              : wheel_run<K>(sh, s->phase[k], inc, m, use, put);
    s->value[k] = out[m - 1];
  }
}

// The record fields of each sampled wheel, as shared_wheel_sample leaves
// them after its last frame.  `skip` wheels keep what the caller wrote.
template <class Set>
void set_finish(j6_engine* e, const Set* s, uint32_t c0, const uint8_t* skip) {
  for (uint8_t k = 0; k < s->count; ++k) {
    const uint8_t w = s->wheel[k];
    if (s->frames[k] == 0 || (skip != nullptr && skip[w] != 0)) continue;
    e->wheel_phase[w] = s->phase[k];
    e->wheel_synced[w] = e->wheel_stamp[w] = c0 + s->frames[k];
    e->wheel_value[w] = s->value[k];
  }
}

// ---- percussion ---------------------------------------------------------------

// Frames, at most `limit`, at whose start the envelope v is still non-zero.
uint32_t percussion_frames(uint32_t v, uint32_t limit) {
  uint32_t n = 0;
  while (v > 0x7FFFu && n < limit) {  // only a hand-written envelope is this large
    v = percussion_decay_stepped(v);
    ++n;
  }
  // Stepped decay: steps of 4, 3, 2 down to 30000, 20000, 10000, then 1.
  constexpr uint32_t kFloor[3] = {30000, 20000, 10000};
  constexpr uint32_t kStep[3] = {4, 3, 2};
  for (int j = 0; j < 3; ++j)
    if (v > kFloor[j]) {
      const uint32_t steps = (v - kFloor[j] + kStep[j] - 1) / kStep[j];
      n += steps;
      v -= steps * kStep[j];
    }
  n += v;
  return n < limit ? n : limit;
}

struct percussion_run {
  uint32_t frames;  // block frames on which it samples and decays
  uint8_t count;
  uint8_t slot[J6_VOICES];
};

// Adds frames [0, n) of the chunk; slot j's samples at buf[slot * stride + i].
void percussion_chunk(j6_engine* e, const percussion_run* r, uint32_t start, uint32_t n, const int32_t* buf,
                      uint32_t stride, int32_t* total, uint8_t* sound) {
  if (r->frames <= start) return;
  const uint32_t m = r->frames - start < n ? r->frames - start : n;
  uint32_t v = e->percussion_env;
  for (uint32_t i = 0; i < m; ++i) {
    if (r->count != 0) {
      int32_t sum = 0;
      for (uint8_t j = 0; j < r->count; ++j) sum += buf[r->slot[j] * stride + i];
      total[i] += percussion_share(sum, v);
    }
    // a last step from 1 to 0 alone does not make the frame sound
    if (v >= 2) sound[i] = 1;
    v = percussion_decay_stepped(v);
  }
  e->percussion_env = v;
}

// ---- drawbar ramp -------------------------------------------------------------

// One ramp step of the 27 bars and the bar gains after it; returns whether
// any gain moved (once none does, the rest of the call's steps are no-ops).
bool ramp_bars(j6_engine* e, uint16_t* gain) {
  bool moved = false;
  for (int k = 0; k < J6_BANKS * J6_BARS; ++k) {
    const uint32_t g = e->drawbar_gain[k];
    const uint32_t next = ramp(g, pull_q8[e->drawbar[k / J6_BARS][k % J6_BARS]] * 256u, 5);
    moved |= next != g;
    e->drawbar_gain[k] = next;
    gain[k] = static_cast<uint16_t>(next >> 8);
  }
  return moved;
}

void shortcut(j6_engine* e, int16_t* out, uint32_t frames) {
  saw_blend_move(e, 128u * frames);
  e->clock += frames;
  uint16_t gain[J6_BANKS * J6_BARS];
  for (uint32_t i = 0; i < (frames + 15) / 16; ++i)
    if (!ramp_bars(e, gain)) break;
  std::memset(out, 0, frames * 2 * sizeof *out);
}

// ---- per-voice summing --------------------------------------------------------

struct flat_voice {
  uint8_t index;
  uint8_t count;               // listed bars
  uint8_t slot[J6_BARS];       // wheel slot of each listed bar
  uint8_t gain_index[J6_BARS]; // manual * 9 + bar
  uint8_t delay[J6_BARS];      // contact delay
  uint8_t leak_slot;
  uint32_t frames;             // block frames on which it sounds
};

struct voice_run {
  uint8_t count;
  flat_voice v[J6_VOICES];
  uint16_t gain[J6_BANKS * J6_BARS];
  bool settled;
};

// Frames on which a voice sounds in a block of `frames`: all of them while
// held; released, it falls 256 per frame and ends on the frame it starts at
// 256 or below.
uint32_t voice_frames(const j6_voice& v, uint32_t frames) {
  if (!v.released) return frames;
  const uint32_t n = v.level > 256 ? (v.level - 1u) / 256u : 0u;
  return n < frames ? n : frames;
}

void voice_setup(const j6_engine* e, voice_run* r, wheel_set<kVoiceWheels>* s, uint32_t frames) {
  r->count = 0;
  r->settled = false;
  for (uint8_t i = 0; i < J6_VOICES; ++i) {
    const j6_voice& v = e->voice[i];
    if (!v.active) continue;
    flat_voice& f = r->v[r->count++];
    f.index = i;
    f.frames = voice_frames(v, frames);
    f.count = 0;
    for (uint32_t b = 0; b < J6_BARS; ++b) {
      if (!bar_listed(e, v.manual, b)) continue;
      f.slot[f.count] = set_add(e, s, v.wheel[b], f.frames);
      f.gain_index[f.count] = static_cast<uint8_t>(v.manual * J6_BARS + b);
      f.delay[f.count] = static_cast<uint8_t>(contact_delay(e->click, v.note, b));
      ++f.count;
    }
    f.leak_slot = e->leakage != 0 ? set_add(e, s, v.leak_wheel, f.frames) : kNoSlot;
  }
}

inline uint32_t lcg_step(uint32_t x) { return x * 1664525u + 1013904223u; }
inline int32_t click_noise(uint32_t seed) { return static_cast<int32_t>(seed >> 16) - 32768; }

// A voice's envelope, click, leakage and level over frames [0, m) of a
// chunk whose bar sums are u; Click and Leak say whether those can happen,
// Released whether the voice is released (it stays so for the whole chunk),
// Full that it is held at the full level 0x7FFF, where it stays.
template <bool Click, bool Leak, bool Released, bool Full>
inline void voice_frames_loop(const j6_engine* e, j6_voice& v, const int32_t* u, const int32_t* leak, uint32_t m,
                              int32_t* total, uint8_t* sound) {
  const int32_t click = e->click;
  const int32_t leakage = e->leakage;
  uint32_t level = v.level;
  uint32_t age = v.age;
  uint32_t seed = v.click_seed;
  uint32_t release_age = v.release_age;
  for (uint32_t i = 0; i < m; ++i) {
    if (Released)
      level -= 256;
    else if (!Full)
      level = level < 0x7C00 ? level + 1024 : 0x7FFF;
    int32_t x = u[i] / 4096;
    if (Click) {
      if (age <= 129) {
        seed = lcg_step(seed);
        x += (130 - static_cast<int32_t>(age)) * click * click_noise(seed) / 105000;
      }
      if (Released && release_age <= 74) {
        const int32_t old = static_cast<int32_t>(release_age);
        release_age += 1;
        seed = lcg_step(seed);
        x += click * click_noise(seed) * (75 - old) / 280000;
      }
      if (age != 0xFFFF) age += 1;
    }
    if (Leak && leak != nullptr) x += leak[i] * leakage / 2700;
    total[i] += (x * static_cast<int32_t>(level)) >> 15;
    sound[i] = 1;
  }
  // without the click the age is not read inside the chunk: it counts m
  // frames on and stops at 0xFFFF, as frame by frame
  if (!Click) age = age + m < 0xFFFFu ? age + m : 0xFFFFu;
  v.level = static_cast<uint16_t>(level);
  v.age = static_cast<uint16_t>(age);
  v.click_seed = seed;
  v.release_age = static_cast<uint16_t>(release_age);
}

template <bool Click, bool Leak = true>
inline void voice_frames_run(const j6_engine* e, j6_voice& v, const int32_t* u, const int32_t* leak, uint32_t m,
                             int32_t* total, uint8_t* sound) {
  if (v.released != 0)
    voice_frames_loop<Click, Leak, true, false>(e, v, u, leak, m, total, sound);
  else if (v.level == 0x7FFF)
    voice_frames_loop<Click, Leak, false, true>(e, v, u, leak, m, total, sound);
  else
    voice_frames_loop<Click, Leak, false, false>(e, v, u, leak, m, total, sound);
}

// The bar sum u of a whole chunk (m = 16) through a vector kernel; false
// when the kernel or the chunk has none.  Frames past m may hold stale
// samples, so only whole chunks go this way.
inline bool voice_bars_vector(const flat_voice& f, const uint16_t* gain, uint32_t m, const int32_t* buf,
                              int32_t* u, kernel_use& use) {
#if J6_VECTOR_X86
  static_assert(kVoiceBarFrames == kVoiceChunk);
  if (m != kVoiceChunk || (use.kernel != wheel_kernel::sse2 && use.kernel != wheel_kernel::avx2)) return false;
  if (use.kernel == wheel_kernel::avx2)
    voice_bars_avx2(buf, f.slot, f.gain_index, gain, f.count, u);
  else
    voice_bars_sse2(buf, f.slot, f.gain_index, gain, f.count, u);
  use.reached |= kernel_bit(use.kernel) << kBarsReachedShift;
  return true;
#else
  (void)f, (void)gain, (void)m, (void)buf, (void)u, (void)use;
  return false;
#endif
}

// One voice over frames [start, start + n) of the block.
void voice_chunk(j6_engine* e, const flat_voice& f, const uint16_t* gain, uint32_t start, uint32_t n,
                 const int32_t* buf, int32_t* total, uint8_t* sound, kernel_use& use) {
  j6_voice& v = e->voice[f.index];
  if (!v.active) return;
  // the voice ends at block frame f.frames when that lies inside the block
  const uint32_t m = f.frames <= start ? 0 : (f.frames - start < n ? f.frames - start : n);

  int32_t u[kVoiceChunk];  // frames [0, m) are written before they are read
  const int32_t click = e->click;
  const uint32_t scaled_until = click != 0 ? 37u : 12u;  // contact scaling while age <= this
  if (v.age <= scaled_until) {
    // Contact scaling: the first bar writes u and the others add to it,
    // the same sum as from a cleared u without the clear (on the device a
    // 64-byte memset call for every young voice's chunk).
    const auto scaled = [&](uint8_t j, uint32_t i) {
      const uint32_t age = v.age + i;  // no wrap: age <= 37 here
      int32_t x = buf[f.slot[j] * kVoiceChunk + i];
      if (age <= scaled_until) {
        const int32_t a = click != 0 ? static_cast<int32_t>(age) - f.delay[j] : static_cast<int32_t>(age);
        if (a <= 0)
          x = 0;
        else if (a <= 11)
          x = x * a / 12;
      }
      return x * static_cast<int32_t>(gain[f.gain_index[j]]);
    };
    if (f.count == 0) {
      for (uint32_t i = 0; i < m; ++i) u[i] = 0;
    } else {
      for (uint32_t i = 0; i < m; ++i) u[i] = scaled(0, i);
      for (uint8_t j = 1; j < f.count; ++j)
        for (uint32_t i = 0; i < m; ++i) u[i] += scaled(j, i);
    }
  } else if (!voice_bars_vector(f, gain, m, buf, u, use)) {
    // Bars in passes over the chunk: the first writes u with the one, two,
    // three or four bars that leave a multiple of three, each later pass
    // adds three, so that u is read and written once for three products.
    // The sum is the same in any order: every partial sum is bounded by the
    // sum of the terms' magnitudes, 9 x 35798 x 256 < 2^31.
    const auto row = [&](uint8_t j) { return buf + f.slot[j] * kVoiceChunk; };
    const auto weight = [&](uint8_t j) { return static_cast<int32_t>(gain[f.gain_index[j]]); };
    const uint8_t count = f.count;
    const uint8_t first = count < 3 ? count : count % 3 == 0 ? 3 : count % 3 == 1 ? 4 : 2;
    switch (first) {
      case 0:
        for (uint32_t i = 0; i < m; ++i) u[i] = 0;
        break;
      case 1: {
        const int32_t g0 = weight(0);
        const int32_t* w0 = row(0);
        for (uint32_t i = 0; i < m; ++i) u[i] = w0[i] * g0;
        break;
      }
      case 2: {
        const int32_t g0 = weight(0), g1 = weight(1);
        const int32_t *w0 = row(0), *w1 = row(1);
        for (uint32_t i = 0; i < m; ++i) u[i] = w0[i] * g0 + w1[i] * g1;
        break;
      }
      case 3: {
        const int32_t g0 = weight(0), g1 = weight(1), g2 = weight(2);
        const int32_t *w0 = row(0), *w1 = row(1), *w2 = row(2);
        for (uint32_t i = 0; i < m; ++i) u[i] = w0[i] * g0 + w1[i] * g1 + w2[i] * g2;
        break;
      }
      default: {
        const int32_t g0 = weight(0), g1 = weight(1), g2 = weight(2), g3 = weight(3);
        const int32_t *w0 = row(0), *w1 = row(1), *w2 = row(2), *w3 = row(3);
        for (uint32_t i = 0; i < m; ++i) u[i] = w0[i] * g0 + w1[i] * g1 + w2[i] * g2 + w3[i] * g3;
        break;
      }
    }
    for (uint8_t j = first; j + 3 <= count; j += 3) {
      const int32_t g0 = weight(j), g1 = weight(j + 1), g2 = weight(j + 2);
      const int32_t *w0 = row(j), *w1 = row(j + 1), *w2 = row(j + 2);
      for (uint32_t i = 0; i < m; ++i) u[i] += w0[i] * g0 + w1[i] * g1 + w2[i] * g2;
    }
  }

  const int32_t* leak = f.leak_slot != kNoSlot ? buf + f.leak_slot * kVoiceChunk : nullptr;
  // the key click sounds while age <= 129 and after the release while
  // release_age <= 74; both only grow, so a chunk that starts past them has none
  const bool clicking = click != 0 && (v.age <= 129 || (v.released && v.release_age <= 74));
  if (clicking)
    voice_frames_run<true>(e, v, u, leak, m, total, sound);
  else if (leak != nullptr)
    voice_frames_run<false, true>(e, v, u, leak, m, total, sound);
  else
    voice_frames_run<false, false>(e, v, u, leak, m, total, sound);
  if (f.frames >= start && f.frames < start + n) v.active = 0;  // its end frame
}

// ---- steady chords -------------------------------------------------------------

// One listed wheel over frames [0, n) of a steady chunk, its phase and last
// sample written back: t[i] += R x wheel_drive, and with Leak also
// s[i] += R x wheel_leak.
template <wheel_path K, bool Leak>
void steady_wheel(j6_engine* e, uint8_t c, uint32_t n, int32_t* __restrict t, int32_t* __restrict s,
                  kernel_use& use) {
  const wheel_shape sh = shape_of<K>(e, c, use.kernel);
  const uint32_t inc = e->wheel_inc[c];
  const int32_t drive = e->wheel_drive[c];
  const int32_t leak = e->wheel_leak[c];
  uint32_t p = e->wheel_phase[c];
#if J6_VECTOR_X86
  if (vector_wheel<K>(sh, use)) {
    use.reached |= kernel_bit(use.kernel);
    int32_t* sums = Leak ? s : nullptr;
    p = wheel_weigh_avx2(sh.table, p, inc, drive, leak, t, sums, n);
  } else
#endif
  {
    p = wheel_run<K>(sh, p, inc, n, use, [t, s, drive, leak](uint32_t i, int32_t r) {
      t[i] += r * drive;
      if (Leak) s[i] += r * leak;
    });
  }
  e->wheel_phase[c] = p;
  e->wheel_value[c] = shape_at<K>(sh, p);  // the last frame's sample (n is at least 1)
}

// Frames [0, n) of a steady chunk: total = trunc(T / 4096) plus the leakage
// share of S, T = sum R x wheel_drive, S = sum R x wheel_leak.
template <wheel_path K>
void steady_chunk(j6_engine* e, uint32_t n, int32_t* total, kernel_use& use) {
  uint8_t plain[J6_WHEELS], leaking[J6_WHEELS];
  uint8_t np = 0, nl = 0;
  for (uint8_t j = 0; j < e->wheel_list_count; ++j) {
    const uint8_t c = e->wheel_list[j];
    if (e->wheel_leak[c] != 0)
      leaking[nl++] = c;
    else
      plain[np++] = c;
  }
  int32_t t[kSteadyChunk] = {};
  int32_t s[kSteadyChunk] = {};
  for (uint8_t j = 0; j < np; ++j) steady_wheel<K, false>(e, plain[j], n, t, s, use);
  for (uint8_t j = 0; j < nl; ++j) steady_wheel<K, true>(e, leaking[j], n, t, s, use);
  const int32_t leakage = e->leakage;
  if (leakage != 0)
    for (uint32_t i = 0; i < n; ++i) total[i] = t[i] / 4096 + leakage * s[i] / 2700;
  else
    for (uint32_t i = 0; i < n; ++i) total[i] = t[i] / 4096;
}

// ---- the chain after the organ sum --------------------------------------------

// The stage buffers of a chunk of N frames.
template <uint32_t N>
struct chain_buffers {
  int32_t t[N];
  int32_t u[N];
  uint16_t fade[N];
  int32_t x[N];
  uint16_t w[N];
  int32_t left[N];
  int32_t right[N];
};

// The stage loops take their stage's per-frame step inline (flatten), so the
// stage's state and constants stay in registers across the chunk.
template <voicing_path V>
[[gnu::flatten]] void voicing_run(j6_engine* e, const voicing_params* p, int32_t* __restrict x, uint16_t* __restrict w, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if constexpr (V == voicing_path::safe_b3) {
      x[i] = voicing_safe_b3(p, x[i]);
    } else if constexpr (V == voicing_path::safe_rock) {
      x[i] = voicing_safe_rock(e, p, x[i]);
    } else if constexpr (V == voicing_path::b3) {
      x[i] = b3_part<product_form::narrow>(e, x[i]);
    } else if constexpr (V == voicing_path::rock) {
      x[i] = rock_part<product_form::narrow>(e, p, x[i]);
    } else {
      x[i] = voicing_normal_t<product_form::narrow>(e, p, x[i]);
      w[i] = e->rock_mix;
    }
  }
}

// The scanner's wet path over frames [0, n) through the AVX2 reads
// (scanner_vector.h): the state frame by frame first, then the reads and
// blends; false when the kernel has no such form.
inline bool scanner_wet_vector(j6_engine* e, int32_t depth, int32_t* x, uint32_t n, kernel_use& use) {
#if J6_VECTOR_X86
  static_assert(kMaxChunk <= kScannerTapsChunk);
  if (use.kernel != wheel_kernel::avx2) return false;
  uint32_t phase[kMaxChunk];
  int32_t mix[kMaxChunk];
  const uint32_t pos0 = e->vibrato_pos & kScannerLineMask;
  for (uint32_t i = 0; i < n; ++i) {
    mix[i] = scanner_advance(e, x[i]);
    phase[i] = e->vibrato_phase;
  }
  scanner_taps_avx2(e, depth, phase, mix, pos0, x, n);
  use.reached |= kernel_bit(use.kernel) << kScannerReachedShift;
  return true;
#else
  (void)e, (void)depth, (void)x, (void)n, (void)use;
  return false;
#endif
}

template <bool Wet>
void scanner_run(j6_engine* e, int32_t depth, int32_t* __restrict x, uint32_t n, kernel_use& use) {
  if (Wet && scanner_wet_vector(e, depth, x, n, use)) return;
  for (uint32_t i = 0; i < n; ++i) {
    if (Wet)
      x[i] = scanner_step(e, x[i], depth);
    else
      scanner_write(e, x[i]);
  }
}

// The full rotor with its taps over frames [0, n) through the AVX2 taps
// (rotor_vector.h): the state frame by frame first, then the taps and
// mixes; false when the kernel has no such form.
inline bool rotor_taps_vector(j6_engine* e, const rotor_params* p, const int32_t* x, const uint16_t* w, bool fixed_w,
                              uint16_t w0, int32_t* left, int32_t* right, uint32_t n, kernel_use& use) {
#if J6_VECTOR_X86
  static_assert(kMaxChunk <= kRotorTapsChunk);
  if (use.kernel != wheel_kernel::avx2) return false;
  const uint32_t mix = e->rotor_mix;
  const int32_t g0 = rotor_amount(mix, w0);
  int32_t g[kMaxChunk];
  uint32_t hp[kMaxChunk], dp[kMaxChunk];
  const uint32_t pos0 = e->rotor_pos & kRotorLineMask;
  for (uint32_t i = 0; i < n; ++i) {
    rotor_full_advance(e, p, x[i]);
    hp[i] = e->horn_phase;
    dp[i] = e->drum_phase;
    g[i] = fixed_w ? g0 : rotor_amount(mix, w[i]);
  }
  rotor_taps_avx2(e, p, x, g, hp, dp, pos0, left, right, n);
  use.reached |= kernel_bit(use.kernel) << kRotorReachedShift;
  return true;
#else
  (void)e, (void)p, (void)x, (void)w, (void)fixed_w, (void)w0, (void)left, (void)right, (void)n, (void)use;
  return false;
#endif
}

template <rotor_path R>
[[gnu::flatten]] void rotor_run(j6_engine* e, const rotor_params* p, uint32_t frame, const int32_t* __restrict x,
               const uint16_t* __restrict w, bool fixed_w, uint16_t w0, int32_t* __restrict left,
               int32_t* __restrict right, uint32_t n, kernel_use& use) {
  if constexpr (R == rotor_path::off) {
    for (uint32_t i = 0; i < n; ++i) left[i] = right[i] = x[i];
  } else if constexpr (R == rotor_path::light) {
    for (uint32_t i = 0; i < n; ++i) rotor_light_on(e, p, frame + i, x[i], &left[i], &right[i]);
  } else if constexpr (R == rotor_path::still) {
    for (uint32_t i = 0; i < n; ++i) rotor_full_step<false, false>(e, p, x[i], 0, &left[i], &right[i]);
  } else if constexpr (R == rotor_path::dry) {
    for (uint32_t i = 0; i < n; ++i) rotor_full_step<false>(e, p, x[i], 0, &left[i], &right[i]);
  } else if (!rotor_taps_vector(e, p, x, w, fixed_w, w0, left, right, n, use)) {
    const uint32_t mix = e->rotor_mix;
    if (fixed_w) {
      const int32_t g = rotor_amount(mix, w0);
      for (uint32_t i = 0; i < n; ++i) rotor_full_step<true>(e, p, x[i], g, &left[i], &right[i]);
    } else {
      for (uint32_t i = 0; i < n; ++i)
        rotor_full_step<true>(e, p, x[i], rotor_amount(mix, w[i]), &left[i], &right[i]);
    }
  }
}

template <bool Echo, bool Reverb>
void space_run(j6_engine* e, const space_params* p, int32_t* __restrict left, int32_t* __restrict right,
               uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) space_step<Echo, Reverb>(e, &left[i], &right[i], p);
}

// The space stage over frames [0, n).  With a vector kernel the echo runs
// over the whole run first (echo_vector.h) and the reverb follows frame by
// frame on the same inputs: the two touch disjoint state and add to the
// pair modulo 2^32, so the order of their additions does not matter.
void space_chunk(j6_engine* e, const space_params* p, const render_path& path, int32_t* left, int32_t* right,
                 uint32_t n, kernel_use& use) {
#if J6_VECTOR_X86
  if (path.echo && (use.kernel == wheel_kernel::sse2 || use.kernel == wheel_kernel::avx2) && echo_chunk_fits(p, n)) {
    int32_t sum[kMaxChunk];
    if (use.kernel == wheel_kernel::avx2)
      echo_chunk_avx2(e, p, left, right, sum, n);
    else
      echo_chunk_sse2(e, p, left, right, sum, n);
    use.reached |= kernel_bit(use.kernel) << kEchoReachedShift;
    if (path.reverb)
      for (uint32_t i = 0; i < n; ++i) reverb_step(e, sum[i], &left[i], &right[i], p);
    return;
  }
#else
  (void)use;
#endif
  if (path.echo && path.reverb)
    space_run<true, true>(e, p, left, right, n);
  else if (path.echo)
    space_run<true, false>(e, p, left, right, n);
  else if (path.reverb)
    space_run<false, true>(e, p, left, right, n);
}

// Conditioning to output for frames [0, n) of a sounding run; `frame` is
// the call's index of the first.
template <uint32_t N>
void chain_run(j6_engine* e, const chain_block* b, const render_path& path, uint32_t frame, chain_buffers<N>& c,
               int16_t* out, uint32_t n, kernel_use& use) {
  for (uint32_t i = 0; i < n; ++i) c.x[i] = condition_step(e, b->headroom_target, c.t[i], c.u[i]);

  switch (path.voicing) {
    case voicing_path::safe_b3: voicing_run<voicing_path::safe_b3>(e, &b->voicing, c.x, c.w, n); break;
    case voicing_path::safe_rock: voicing_run<voicing_path::safe_rock>(e, &b->voicing, c.x, c.w, n); break;
    case voicing_path::b3: voicing_run<voicing_path::b3>(e, &b->voicing, c.x, c.w, n); break;
    case voicing_path::rock: voicing_run<voicing_path::rock>(e, &b->voicing, c.x, c.w, n); break;
    case voicing_path::crossfade: voicing_run<voicing_path::crossfade>(e, &b->voicing, c.x, c.w, n); break;
  }

  if (path.scanner_wet)
    scanner_run<true>(e, b->scanner_depth, c.x, n, use);
  else
    scanner_run<false>(e, b->scanner_depth, c.x, n, use);

  if (path.rotor == rotor_path::off && !path.echo && !path.reverb) {
    // both sides carry the scanner's output through to the guard
    for (uint32_t i = 0; i < n; ++i) {
      int32_t l = c.x[i], r = c.x[i];
      output_guard_step(e, &l, &r);
      out[2 * i] = out[2 * i + 1] = sat16(q15_mul_floor(l, c.fade[i]));
    }
    return;
  }

  const bool fixed_w = path.voicing != voicing_path::crossfade;
  const uint16_t w0 = path.voicing == voicing_path::rock ? 0x7FFF : 0;
  switch (path.rotor) {
    case rotor_path::off: rotor_run<rotor_path::off>(e, &b->rotor, frame, c.x, c.w, fixed_w, w0, c.left, c.right, n, use); break;
    case rotor_path::light: rotor_run<rotor_path::light>(e, &b->rotor, frame, c.x, c.w, fixed_w, w0, c.left, c.right, n, use); break;
    case rotor_path::still: rotor_run<rotor_path::still>(e, &b->rotor, frame, c.x, c.w, fixed_w, w0, c.left, c.right, n, use); break;
    case rotor_path::dry: rotor_run<rotor_path::dry>(e, &b->rotor, frame, c.x, c.w, fixed_w, w0, c.left, c.right, n, use); break;
    case rotor_path::full: rotor_run<rotor_path::full>(e, &b->rotor, frame, c.x, c.w, fixed_w, w0, c.left, c.right, n, use); break;
  }

  space_chunk(e, &b->space, path, c.left, c.right, n, use);

  for (uint32_t i = 0; i < n; ++i) {
    int32_t l = c.left[i], r = c.right[i];
    output_guard_step(e, &l, &r);
    out[2 * i] = sat16(q15_mul_floor(l, c.fade[i]));
    out[2 * i + 1] = sat16(q15_mul_floor(r, c.fade[i]));
  }
}

// Sound-or-silence for frames [0, n) of a chunk and the chain for every
// frame that is not silent.  `frame` is the call's index of frame 0.
template <uint32_t N>
void chunk_chain(j6_engine* e, const chain_block* b, const render_path& path, uint32_t frame, const int32_t* total,
                 const uint8_t* sound, chain_buffers<N>& c, int16_t* out, uint32_t n, kernel_use& use) {
  uint32_t i = 0;
  while (i < n) {
    // the run of frames up to the next silent one: their decisions do not
    // depend on the later stages, only on the DC tracker, kept here
    uint32_t j = i;
    bool silent = false;
    for (; j < n; ++j) {
      const frame_decision d = tail_step(e, sound[j] != 0, total[j]);
      if (d.kind == frame_kind::silent) {
        silent = true;
        break;
      }
      e->dc_track = d.u;
      c.t[j - i] = d.t;
      c.u[j - i] = d.u;
      c.fade[j - i] = e->out_fade;
    }
    if (j > i) chain_run(e, b, path, frame + i, c, out + 2 * i, j - i, use);
    if (!silent) break;
    silent_frame(e);
    out[2 * j] = 0;
    out[2 * j + 1] = 0;
    i = j + 1;
  }
}

// ---- the block ---------------------------------------------------------------

template <wheel_path K>
void render_steady(j6_engine* e, const render_path& path, weight_form form, int16_t* out, uint32_t frames,
                   kernel_use& use) {
  steady_setup(e, frames, form);  // the weights, the wheel list, the wheels brought to the clock
  chain_block chain;
  chain_setup(e, &chain);
  percussion_block perc;
  percussion_setup(e, &perc);

  const uint32_t c0 = e->clock;
  wheel_set<kSteadyWheels> ps;
  set_clear(&ps);
  percussion_run pr{};
  if (path.percussion) {
    pr.frames = percussion_frames(e->percussion_env, frames);
    pr.count = perc.count;
    for (uint8_t j = 0; j < perc.count; ++j) pr.slot[j] = set_add(e, &ps, perc.wheel[j], pr.frames);
  }

  int32_t buf[kSteadyWheels * kSteadyChunk];
  int32_t total[kSteadyChunk];
  uint8_t sound[kSteadyChunk];
  std::memset(sound, 1, sizeof sound);  // steady frames always sound
  chain_buffers<kSteadyChunk> c;
  for (uint32_t start = 0; start < frames; start += kSteadyChunk) {
    const uint32_t n = frames - start < kSteadyChunk ? frames - start : kSteadyChunk;
    steady_chunk<K>(e, n, total, use);
    if (path.percussion) {
      set_evaluate<K>(e, &ps, start, n, buf, kSteadyChunk, use);
      percussion_chunk(e, &pr, start, n, buf, kSteadyChunk, total, sound);
    }
    chunk_chain(e, &chain, path, start, total, sound, c, out + 2 * start, n, use);
  }
  e->clock = c0 + frames;

  // the listed wheels end at the block's last frame
  uint8_t listed[J6_WHEELS] = {};
  for (uint8_t j = 0; j < e->wheel_list_count; ++j) {
    const uint8_t w = e->wheel_list[j];
    listed[w] = 1;
    e->wheel_synced[w] = e->wheel_stamp[w] = e->clock;
  }
  set_finish(e, &ps, c0, listed);
  for (j6_voice& v : e->voice) {
    if (!v.active) continue;
    const uint32_t age = v.age + frames;
    v.age = static_cast<uint16_t>(age < 0xFFFFu ? age : 0xFFFFu);
  }
}

template <wheel_path K>
void render_voices(j6_engine* e, const render_path& path, int16_t* out, uint32_t frames, kernel_use& use) {
  wheel_set<kVoiceWheels> ws;
  set_clear(&ws);
  voice_run vr;
  voice_setup(e, &vr, &ws, frames);
  chain_block chain;
  chain_setup(e, &chain);
  percussion_block perc;
  percussion_setup(e, &perc);
  percussion_run pr{};
  if (path.percussion) {
    pr.frames = percussion_frames(e->percussion_env, frames);
    pr.count = perc.count;
    for (uint8_t j = 0; j < perc.count; ++j) pr.slot[j] = set_add(e, &ws, perc.wheel[j], pr.frames);
  }
  const uint32_t c0 = e->clock;

  int32_t buf[kVoiceWheels * kVoiceChunk];
  int32_t total[kVoiceChunk];
  uint8_t sound[kVoiceChunk];
  chain_buffers<kVoiceChunk> c;
  for (uint32_t start = 0; start < frames; start += kVoiceChunk) {
    const uint32_t n = frames - start < kVoiceChunk ? frames - start : kVoiceChunk;
    if (!vr.settled) vr.settled = !ramp_bars(e, vr.gain);
    set_evaluate<K>(e, &ws, start, n, buf, kVoiceChunk, use);
    std::memset(total, 0, sizeof total);
    std::memset(sound, 0, sizeof sound);
    for (uint8_t k = 0; k < vr.count; ++k) voice_chunk(e, vr.v[k], vr.gain, start, n, buf, total, sound, use);
    if (path.percussion) percussion_chunk(e, &pr, start, n, buf, kVoiceChunk, total, sound);
    chunk_chain(e, &chain, path, start, total, sound, c, out + 2 * start, n, use);
  }
  e->clock = c0 + frames;
  set_finish(e, &ws, c0, nullptr);
}

template <weight_form W, bool Recheck>
uint32_t render_fast(j6_engine* e, int16_t* out, uint32_t frames, wheel_kernel kernel) {
  if (out == nullptr) return 0;
  kernel_use use{kernel, 0};
  render_path path = classify_block(e, frames);
  // c looks at the voices a second time before taking steady-chord mode
  if (Recheck && path.summing == sum_path::steady && !steady_chord_eligible(e)) path.summing = sum_path::voices;
  switch (path.summing) {
    case sum_path::shortcut:
      shortcut(e, out, frames);
      break;
    case sum_path::general:
      render_loop<render_form{true, W, Recheck, decay_form::stepped}>(e, out, frames);
      break;
    case sum_path::steady:
      switch (path.wheels) {
        case wheel_path::sine: render_steady<wheel_path::sine>(e, path, W, out, frames, use); break;
        case wheel_path::organ: render_steady<wheel_path::organ>(e, path, W, out, frames, use); break;
        default: render_steady<wheel_path::saw>(e, path, W, out, frames, use); break;
      }
      break;
    case sum_path::voices:
      switch (path.wheels) {
        case wheel_path::sine: render_voices<wheel_path::sine>(e, path, out, frames, use); break;
        case wheel_path::organ: render_voices<wheel_path::organ>(e, path, out, frames, use); break;
        default: render_voices<wheel_path::saw>(e, path, out, frames, use); break;
      }
      break;
  }
  return use.reached;
}

}  // namespace

bool wheel_kernel_available(wheel_kernel k) {
  switch (k) {
    case wheel_kernel::split: return true;
    case wheel_kernel::table: return J6_SHAPED_WHEEL_TABLE != 0;
#if J6_VECTOR_X86
    case wheel_kernel::sse2: return true;
    case wheel_kernel::avx2: return wheel_vector_has_avx2();
#else
    default: return false;
#endif
  }
  return false;
}

wheel_kernel wheel_kernel_best() {
  wheel_kernel best = wheel_kernel::split;
  for (int k = 1; k < kWheelKernels; ++k)
    if (wheel_kernel_available(static_cast<wheel_kernel>(k))) best = static_cast<wheel_kernel>(k);
  return best;
}

uint32_t render_fast_with(char variant, wheel_kernel k, j6_engine* e, int16_t* out, uint32_t frames) {
  switch (variant) {
    case 'a': return render_fast<weight_form::bank_table, false>(e, out, frames, k);
    case 'b': return render_fast<weight_form::per_voice, false>(e, out, frames, k);
    default: return render_fast<weight_form::per_voice, true>(e, out, frames, k);
  }
}

void j6_render_stereo_a(j6_engine* e, int16_t* out, uint32_t frames) {
  render_fast<weight_form::bank_table, false>(e, out, frames, wheel_kernel_best());
}
void j6_render_stereo_b(j6_engine* e, int16_t* out, uint32_t frames) {
  render_fast<weight_form::per_voice, false>(e, out, frames, wheel_kernel_best());
}
void j6_render_stereo_c(j6_engine* e, int16_t* out, uint32_t frames) {
  render_fast<weight_form::per_voice, true>(e, out, frames, wheel_kernel_best());
}
