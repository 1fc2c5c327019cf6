#include "engine_differential.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine_record_fields.h"
#include "render_variants.h"
#include "wheel_kernel.h"
#include "xorshift32.h"

namespace {

constexpr char kOptimised[] = {'a', 'b', 'c'};

// The wheel kernels this build and processor run; the run takes them in
// turn, block by block, so that each variant meets each one.
std::vector<wheel_kernel> available_kernels() {
  std::vector<wheel_kernel> k;
  for (int i = 0; i < kWheelKernels; ++i)
    if (wheel_kernel_available(static_cast<wheel_kernel>(i))) k.push_back(static_cast<wheel_kernel>(i));
  return k;
}

constexpr uint32_t kLongestBlock = 5000;
constexpr int16_t kGuard = 0x5A5A;  // written after the block: must stay

// Draws are never two arguments of one call: the language leaves their
// order to the compiler (GCC takes the last argument first on x86-64 and
// the first on 32-bit ARM), and a seed must replay the same scenario on
// every machine.  Where a call takes several draws they are named first,
// last argument first, the order the scenarios were made in.
struct rng {
  uint32_t x;
  uint32_t next() { return xorshift32(x); }
  uint32_t below(uint32_t n) { return next() % n; }
  bool one_in(uint32_t n) { return below(n) == 0; }
  uint8_t byte() { return static_cast<uint8_t>(next() >> 24); }
};

// ---- what a block qualifies for, by the render's rules --------------------

int active_voices(const j6_engine& e) {
  int n = 0;
  for (const j6_voice& v : e.voice) n += v.active ? 1 : 0;
  return n;
}

bool clock_overflows(const j6_engine& e, uint32_t frames) { return uint64_t{e.clock} + frames > 0xFFFFFFFFu; }

bool silent_shortcut(const j6_engine& e, uint32_t frames) {
  return frames >= 1 && frames <= 4096 && !clock_overflows(e, frames) && e.percussion_env == 0 && e.sounding == 0 &&
         e.tail_hold == 0 && e.out_fade == 0 && e.tail_clean != 0 && e.space_clear_pos >= 16384 &&
         active_voices(e) == 0;
}

bool steady_chord(const j6_engine& e) {
  if (e.steady_off != 0 || active_voices(e) < 3) return false;
  for (int k = 0; k < J6_BANKS * J6_BARS; ++k)
    if (e.drawbar_gain[k] != pull_q8[e.drawbar[k / J6_BARS][k % J6_BARS]] * 256u) return false;
  for (const j6_voice& v : e.voice)
    if (v.active && (v.released || v.level != 0x7FFF || v.age < (e.click ? 130 : 13))) return false;
  return true;
}

bool bar_listed(const j6_engine& e, const j6_voice& v, int bar) {
  return e.drawbar[v.manual][bar] != 0 && !(v.manual == 0 && bar == 8 && e.percussion_on);
}

bool shared_wheel(const j6_engine& e, uint32_t frames) {
  if (steady_chord(e) || active_voices(e) < 3 || frames > 4096) return false;
  bool seen[J6_WHEELS] = {};
  uint32_t uses = 0, distinct = 0;
  for (const j6_voice& v : e.voice) {
    if (!v.active) continue;
    if (v.released && v.level <= frames * 256u) return false;
    for (int b = 0; b < J6_BARS; ++b)
      if (bar_listed(e, v, b)) {
        ++uses;
        if (!seen[v.wheel[b]]) seen[v.wheel[b]] = true, ++distinct;
      }
    if (e.leakage) {
      ++uses;
      if (!seen[v.leak_wheel]) seen[v.leak_wheel] = true, ++distinct;
    }
  }
  return uses >= distinct + 8;
}

// ---- the scenario ------------------------------------------------------------

enum class episode { play, chord, silence };

struct scenario {
  rng r;
  j6_engine& e;
  diff_coverage& cov;
  episode kind = episode::play;
  uint32_t left = 0;       // blocks left in this episode
  uint32_t step = 0;       // blocks into it
  uint32_t gray = 0;       // position of the walk through every flag combination
  uint32_t wanted = 0;     // flag combination asked for
  bool steal = false;      // this chord episode keys notes into a full chord
  bool reached = false;    // this silence episode has reached the silent shortcut
  uint32_t after = 0;      // blocks to stay once there
  bool forced = false;     // the next block's length is set by an action
  uint32_t forced_frames = 0;
};

void note_on(scenario& s, uint8_t note, uint8_t manual, uint32_t tag) {
  bool full = true;
  for (const j6_voice& v : s.e.voice) full = full && v.active && !v.released;
  if (full && manual <= 2 && note <= 127) ++s.cov.steals;
  j6_note_on_tagged(&s.e, note, manual, 100, tag);
}

void release_all(j6_engine& e) {
  for (const j6_voice& v : e.voice)
    if (v.active && !v.released) v.tag ? j6_note_off_tagged(&e, v.tag) : j6_note_off(&e, v.note, v.manual);
}

void release_upper(j6_engine& e) {
  for (const j6_voice& v : e.voice)
    if (v.active && !v.released && v.manual == 0) v.tag ? j6_note_off_tagged(&e, v.tag) : j6_note_off(&e, v.note, 0);
}

// Puts the record into the asked-for combination, choosing among the ways
// each flag can be set (rotor off by its switch or its mix, and so on).
void apply_flags(scenario& s, bool may_key) {
  j6_engine& e = s.e;
  rng& r = s.r;
  const uint32_t m = s.wanted;
  e.safe = m & kFlagSafe ? 1 : 0;
  if (m & kFlagRock) {
    e.rock = 1;
  } else if (e.rock == 1) {
    e.rock = r.one_in(4) ? static_cast<uint8_t>(2 + r.below(254)) : 0;  // any value but 1 is B3
  }
  if (r.one_in(2)) {
    e.rock_mix = e.rock == 1 ? 0x7FFF : 0;  // else the crossfade runs
  } else if (r.one_in(4)) {
    // one step short of an end point, or 31 from it (the first step leaves 1)
    const bool one_step = r.one_in(2);
    e.rock_mix = e.rock == 1 ? (one_step ? 0x7FFE : 0x7FFF - 31) : (one_step ? 1 : 31);
  }
  if (m & kFlagSaw) {
    e.osc_mode = 1;
  } else if (e.osc_mode == 1) {
    e.osc_mode = r.one_in(4) ? static_cast<uint8_t>(2 + r.below(254)) : 0;  // falls for any value but 1
  }
  if (m & kFlagRotorOff) {
    if (e.rotor_on && e.rotor_mix) (r.one_in(2) ? e.rotor_on : e.rotor_mix) = 0;
    // A switched-off full rotor takes some 150000 frames to run down; skip
    // to its last few hundred (every speed below the ramp's step-1 range is
    // passed on the way) so that stopped rotors are rendered too.
    if (!e.rotor_on && r.one_in(3)) {
      e.horn_speed = std::min(e.horn_speed, r.below(400));
      e.drum_speed = std::min(e.drum_speed, r.below(400));
    }
  } else {
    e.rotor_on = 1;
    if (!e.rotor_mix) e.rotor_mix = static_cast<uint8_t>(1 + r.below(100));
  }
  const bool scanner = e.vibrato_mode >= 1 && e.vibrato_mode <= 6 && e.vibrato_depth != 0;
  const bool reverb = e.reverb_type != 0 && e.reverb_mix != 0;
  if (m & kFlagEffectsOff) {
    if (scanner) {
      switch (r.below(3)) {
        case 0: e.vibrato_mode = 0; break;
        case 1: e.vibrato_mode = static_cast<uint8_t>(7 + r.below(249)); break;  // any value above 6 is off
        default: e.vibrato_depth = 0; break;
      }
    }
    e.delay_mix = 0;
    if (reverb) (r.one_in(2) ? e.reverb_type : e.reverb_mix) = 0;
  } else if (!scanner && e.delay_mix == 0 && !reverb) {
    if (r.one_in(4)) {  // echo and reverb together
      e.delay_mix = static_cast<uint8_t>(1 + r.below(100));
      e.reverb_type = static_cast<uint8_t>(1 + r.below(5));
      e.reverb_mix = static_cast<uint8_t>(1 + r.below(100));
    }
    switch (r.below(3)) {  // at least one effect on, more at times
      case 0:
        e.vibrato_mode = static_cast<uint8_t>(1 + r.below(6));
        e.vibrato_depth = static_cast<uint8_t>(1 + r.below(100));
        break;
      case 1: e.delay_mix = static_cast<uint8_t>(1 + r.below(100)); break;
      default:
        e.reverb_type = static_cast<uint8_t>(1 + r.below(5));
        e.reverb_mix = static_cast<uint8_t>(1 + r.below(100));
        break;
    }
  }
  if (m & kFlagPercussionIdle) {
    if (e.percussion_on && e.percussion_env && r.one_in(2)) e.percussion_on = 0;  // a stuck envelope stays
  } else {
    e.percussion_on = 1;
    if (e.percussion_env == 0 && may_key) {
      release_upper(e);
      note_on(s, static_cast<uint8_t>(36 + s.r.below(60)), 0, 0);
    }
  }
  if (m & kFlagLeakage) {
    if (!e.leakage) {
      const uint8_t edge[] = {1, 2, 255};
      e.leakage = r.one_in(4) ? edge[r.below(3)] : static_cast<uint8_t>(r.one_in(8) ? r.byte() | 1 : 1 + r.below(100));
    }
  } else {
    e.leakage = 0;
  }
}

// A point later on the percussion's decay from 0x7FFF than `env`: steps
// of 4 pass 29999, steps of 3 then pass 20000, steps of 2 pass 10000, and
// from there every value down to 1 is passed.  Skipping ahead brings the
// thresholds and the decay's end into the blocks rendered.
uint32_t percussion_later(uint32_t env, rng& r) {
  uint32_t v;
  switch (r.below(3)) {
    case 0: v = 29999 - 3 * r.below(3334); break;
    case 1: v = 20000 - 2 * r.below(5001); break;
    default: v = 1 + r.below(r.one_in(2) ? 10000 : 40); break;
  }
  return v < env ? v : env;
}

// Everything else a host writes, now and then.
void jiggle(scenario& s) {
  j6_engine& e = s.e;
  rng& r = s.r;
  switch (r.below(40)) {
    case 0: e.rotor_fast = static_cast<uint8_t>(r.below(2)); break;
    case 1: e.percussion_harmonic = static_cast<uint8_t>(2 + r.below(2)); break;
    case 2: e.drive = r.one_in(4) ? r.byte() : static_cast<uint8_t>(r.below(101)); break;
    case 3: e.gain = r.one_in(4) ? r.byte() : static_cast<uint8_t>(r.below(101)); break;
    case 4: e.tone = r.one_in(4) ? r.byte() : static_cast<uint8_t>(r.below(101)); break;
    case 5: e.cabinet = r.one_in(4) ? r.byte() : static_cast<uint8_t>(r.below(101)); break;
    case 6: e.rotor_depth = r.one_in(4) ? r.byte() : static_cast<uint8_t>(r.below(101)); break;
    case 7: (r.one_in(2) ? e.rotor_slow_pct : e.rotor_fast_pct) = static_cast<uint8_t>(r.below(201)); break;
    case 8: e.drum_speed_pct = static_cast<uint8_t>(r.below(201)); break;
    case 9: e.delay_time = r.byte(); break;
    case 10: e.delay_feedback = r.one_in(4) ? r.byte() : static_cast<uint8_t>(r.below(131)); break;
    case 11: e.delay_tone = r.one_in(4) ? r.byte() : static_cast<uint8_t>(r.below(101)); break;
    case 12: e.reverb_decay = r.byte(); break;
    case 13: e.reverb_damp = r.one_in(4) ? r.byte() : static_cast<uint8_t>(r.below(101)); break;
    case 14: e.vibrato_depth = r.one_in(4) ? r.byte() : static_cast<uint8_t>(r.below(101)); break;
    case 15: {
      // a crossfade position written directly, ends and near-ends included
      // (31 and 0x7FFF - 31 are one 30-step from 1 and from 0x7FFE)
      const uint16_t edge[] = {0, 1, 30, 31, 0x7FFF - 31, 0x7FFF - 30, 0x7FFE, 0x7FFF};
      e.rock_mix = r.one_in(2) ? static_cast<uint16_t>(r.below(0x8000)) : edge[r.below(8)];
      break;
    }
    case 16:
    case 17:
      if (e.percussion_env != 0) e.percussion_env = percussion_later(e.percussion_env, r);
      break;
    case 18:
      // a full rotor switched off long ago has run down to a stop (tens of
      // thousands of frames): stand for that run-down
      if (!e.rotor_on && !e.safe) e.horn_speed = e.drum_speed = 0;
      break;
    default: break;
  }
}

// Moves that end a steady chord: a key, a drawbar, the click, steady_off.
void break_steadiness(scenario& s) {
  j6_engine& e = s.e;
  rng& r = s.r;
  switch (r.below(6)) {
    case 0: {
      const uint32_t tag = r.below(3);
      const auto manual = static_cast<uint8_t>(r.below(3));
      note_on(s, static_cast<uint8_t>(24 + r.below(84)), manual, tag);
      break;
    }
    case 1:
      for (const j6_voice& v : e.voice)
        if (v.active && !v.released) {
          v.tag ? j6_note_off_tagged(&e, v.tag) : j6_note_off(&e, v.note, v.manual);
          break;
        }
      break;
    case 2: {
      const auto position = static_cast<uint8_t>(r.below(10));
      const auto bar = static_cast<uint8_t>(r.below(9));
      j6_drawbar(&e, static_cast<uint8_t>(r.below(3)), bar, position);
      break;
    }
    case 3: e.click = e.click ? 0 : static_cast<uint8_t>(1 + r.below(100)); break;
    case 4: e.steady_off = static_cast<uint8_t>(!e.steady_off); break;
    default: e.drawbar[r.below(3)][r.below(9)] = static_cast<uint8_t>(r.below(9)); break;  // a direct write, no call
  }
}

void force_frames(scenario& s, uint32_t frames) {
  s.forced = true;
  s.forced_frames = frames;
}

// Releases a voice in its attack so that it ends on the last frame of the
// next block, or one frame either side: its level is a multiple of 256.
void release_at_block_end(scenario& s) {
  for (const j6_voice& v : s.e.voice)
    if (v.active && !v.released && v.level % 256 == 0 && v.level != 0) {
      force_frames(s, v.level / 256u - 1 + s.r.below(3));
      v.tag ? j6_note_off_tagged(&s.e, v.tag) : j6_note_off(&s.e, v.note, v.manual);
      return;
    }
}

void start_episode(scenario& s) {
  j6_engine& e = s.e;
  rng& r = s.r;
  s.step = 0;
  s.reached = false;
  const uint32_t pick = r.below(10);
  if (pick < 4) {
    s.kind = episode::chord;
    s.left = 20 + r.below(60);
    s.steal = r.one_in(3);
    e.steady_off = r.one_in(10) ? 1 : 0;
    if (r.one_in(2)) e.click = r.one_in(2) ? 0 : static_cast<uint8_t>(1 + r.below(100));
    if (r.one_in(3))
      for (uint8_t bank = 0; bank < J6_BANKS; ++bank)
        for (uint8_t bar = 0; bar < J6_BARS; ++bar) j6_drawbar(&e, bank, bar, r.one_in(3) ? 0 : 8);
    const uint32_t notes = 3 + r.below(10);
    const uint32_t tag = r.below(4);  // 0: untagged notes
    for (uint32_t i = 0; i < notes; ++i) {
      const auto manual = static_cast<uint8_t>(r.below(3));
      note_on(s, static_cast<uint8_t>(30 + r.below(70)), manual, tag ? tag + i % 2 : 0);
    }
  } else if (pick < 6) {
    s.kind = episode::silence;
    s.left = 400;  // ends earlier, a few blocks after the silent shortcut is reached
    s.after = 2 + r.below(8);
    if (r.one_in(4)) {
      j6_panic(&e);
    } else {
      release_all(e);
    }
    if (!r.one_in(4)) s.wanted |= kFlagEffectsOff;  // no long reverb hold on the way
    s.wanted |= kFlagPercussionIdle;
  } else {
    s.kind = episode::play;
    s.left = 10 + r.below(30);
  }
}

// One block of host actions.
void host_actions(scenario& s) {
  j6_engine& e = s.e;
  rng& r = s.r;
  if (s.left == 0) start_episode(s);
  ++s.step;
  --s.left;

  // the flags: along a walk that visits every combination, or a jump
  const uint32_t how = r.below(4);
  if (how == 0) {
    ++s.gray;
    s.wanted = (s.gray ^ (s.gray >> 1)) % kFlagCombinations;
  } else if (how == 1) {
    s.wanted = r.below(kFlagCombinations);
  }
  if (s.kind == episode::silence && !s.reached) {
    s.wanted |= kFlagPercussionIdle;
    if (s.step < 3) s.wanted |= kFlagEffectsOff;
  }
  if (how <= 1 || s.kind == episode::silence) apply_flags(s, s.kind != episode::silence && r.one_in(3));

  switch (s.kind) {
    case episode::chord:
      if (s.step == 1) force_frames(s, 1 + r.below(31));  // stop in the attack
      if (s.step == 2 && r.one_in(2)) release_at_block_end(s);
      if (s.steal && s.step % 7 == 3) {
        const auto manual = static_cast<uint8_t>(r.below(3));
        note_on(s, static_cast<uint8_t>(30 + r.below(70)), manual, 0);
      }
      if (s.step % 25 == 24) break_steadiness(s);
      if (s.left == 0 && r.one_in(2)) release_all(e);
      break;
    case episode::silence:
      if (silent_shortcut(e, 4096)) s.reached = true;
      if (s.reached && s.after-- == 0) s.left = 0;
      // drawbars moved in silence ramp inside the silent shortcut
      if (r.one_in(3)) {
        const auto position = static_cast<uint8_t>(r.below(9));
        const auto bar = static_cast<uint8_t>(r.below(9));
        j6_drawbar(&e, static_cast<uint8_t>(r.below(3)), bar, position);
      }
      break;
    case episode::play:
      switch (r.below(10)) {
        case 0:
        case 1: {
          // out-of-range arguments too: they must change nothing
          const uint32_t tag = r.below(4);
          const auto manual = static_cast<uint8_t>(r.below(r.one_in(20) ? 8 : 3));
          note_on(s, static_cast<uint8_t>(r.one_in(20) ? 128 + r.below(128) : 24 + r.below(90)), manual, tag);
          break;
        }
        case 2: j6_note_off_tagged(&e, r.below(5)); break;
        case 3:
          for (const j6_voice& v : e.voice)
            if (v.active && v.tag == 0 && r.one_in(2)) j6_note_off(&e, v.note, v.manual);
          break;
        case 4: {
          const uint8_t position = r.byte();
          const auto bar = static_cast<uint8_t>(r.below(10));
          j6_drawbar(&e, static_cast<uint8_t>(r.below(4)), bar, position);
          break;
        }
        case 5: e.click = r.one_in(3) ? 0 : r.byte(); break;
        case 6:
          if (r.one_in(6)) j6_panic(&e);
          break;
        default: break;
      }
      break;
  }
  jiggle(s);
  // the clock just before its wrap: the next blocks carry it past 2^32,
  // at times one exactly to 2^32 - 1 or exactly past it.  The jump stands
  // for a long run of blocks, so it only ever moves the clock forward: no
  // caller writes the clock, and rendering moves it only forward (clearing
  // every stamp when it wraps), so a clock behind a wheel's stamp is a
  // state no caller can reach (reachable_state below).
  if (r.one_in(200)) {
    const uint32_t distance = r.one_in(2) ? r.below(4096) : r.below(3 * 4096);
    if (0xFFFFFFFFu - distance > e.clock) e.clock = 0xFFFFFFFFu - distance;
    if (distance < 4096) force_frames(s, distance + r.below(2));
  }
}

// "" when the record is one a caller can reach as far as the clock goes:
// no wheel's stamp lies ahead of the clock.  (Sync points may: the wrap
// clears only the stamps.)
std::string reachable_state(const j6_engine& e) {
  for (int w = 0; w < J6_WHEELS; ++w)
    if (e.wheel_stamp[w] > e.clock)
      return "wheel_stamp[" + std::to_string(w) + "] " + std::to_string(e.wheel_stamp[w]) + " is ahead of clock " +
             std::to_string(e.clock);
  return {};
}

uint32_t block_frames(scenario& s, bool& null_out) {
  rng& r = s.r;
  null_out = false;
  if (s.forced) {
    s.forced = false;
    return s.forced_frames;
  }
  if (s.kind == episode::silence && !s.reached && r.one_in(2)) return r.one_in(4) ? 4097 : 4096;
  const uint32_t x = r.below(100);
  if (x < 10) return 1;
  if (x < 12) return 0;
  if (x < 14) {
    null_out = true;
    return r.below(300);
  }
  if (x < 62) {  // every phase against the ramp step
    const uint32_t chunks = r.below(5);
    return 16 * chunks + r.below(16);
  }
  if (x < 77) return r.one_in(2) ? 128 : 256;
  if (x < 97) return 1 + r.below(600);
  const uint32_t big[] = {2048, 4095, 4096, 4097, kLongestBlock};
  return big[r.below(5)];
}

std::string where(uint32_t seed, uint64_t block, uint32_t frames, const char* name) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "seed 0x%08X block %llu (frames %u), variant %s: ", seed,
                static_cast<unsigned long long>(block), frames, name);
  return buf;
}

}  // namespace

uint32_t block_flags(const j6_engine& e) {
  uint32_t m = 0;
  if (e.safe) m |= kFlagSafe;
  if (e.rock == 1) m |= kFlagRock;
  if (e.osc_mode == 1 || e.saw_blend != 0) m |= kFlagSaw;
  if (!e.rotor_on || !e.rotor_mix) m |= kFlagRotorOff;
  const bool scanner = e.vibrato_mode >= 1 && e.vibrato_mode <= 6 && e.vibrato_depth != 0;
  if (!scanner && !e.delay_mix && !(e.reverb_type && e.reverb_mix)) m |= kFlagEffectsOff;
  if (!e.percussion_on || !e.percussion_env) m |= kFlagPercussionIdle;
  if (e.leakage) m |= kFlagLeakage;
  return m;
}

void diff_coverage::tally(const render_path& p) {
  ++summing[static_cast<int>(p.summing)];
  if (p.summing != sum_path::steady && p.summing != sum_path::voices) return;
  const int s = p.summing == sum_path::steady ? 0 : 1;
  ++summing_wheels[s][static_cast<int>(p.wheels)];
  ++voicing[static_cast<int>(p.voicing)];
  ++rotor[static_cast<int>(p.rotor)];
  ++scanner[p.scanner_wet ? 1 : 0];
  ++space[(p.echo ? 1 : 0) + (p.reverb ? 2 : 0)];
  ++percussion[s][p.percussion ? 1 : 0];
}

std::string diff_coverage::missing() const {
  std::string s;
  auto need = [&s](bool ok, const std::string& what) {
    if (!ok) s += (s.empty() ? "" : ", ") + what;
  };
  need(single_frame > 0, "a 1-frame block");
  for (int p = 0; p < 16; ++p) need(ramp_phase[p] > 0, "a block of 16k+" + std::to_string(p) + " frames");
  for (int m = 0; m < kFlagCombinations; ++m) need(flag_combination[m] > 0, "flag combination " + std::to_string(m));
  need(silent_entries > 0 && silent_exits > 0, "silent shortcut entry and exit");
  need(steady_entries > 0 && steady_exits > 0, "steady-chord entry and exit");
  need(shared_wheel > 0, "shared-wheel summing");
  need(clock_wrap > 0, "the clock's wrap");
  need(rotor_stopped > 0, "a stopped full rotor");
  need(steals > 0, "a voice stolen in a full chord");
  const char* summing_name[] = {"shortcut", "steady", "voices", "general"};
  const char* wheel_name[] = {"sine", "organ", "saw"};
  for (int i = 0; i < 4; ++i) need(summing[i] > 0, std::string("summing path ") + summing_name[i]);
  for (int i = 0; i < 2; ++i)
    for (int w = 0; w < 3; ++w)
      need(summing_wheels[i][w] > 0, std::string("summing path ") + summing_name[i + 1] + " with " + wheel_name[w] + " wheels");
  for (int i = 0; i < 5; ++i) need(voicing[i] > 0, "voicing path " + std::to_string(i));
  for (int i = 0; i < 5; ++i) need(rotor[i] > 0, "rotor path " + std::to_string(i));
  need(scanner[0] > 0 && scanner[1] > 0, "scanner dry and wet");
  for (int i = 0; i < 4; ++i) need(space[i] > 0, "space form " + std::to_string(i) + " (echo 1, reverb 2)");
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k)
      need(percussion[i][k] > 0, std::string("percussion ") + (k ? "sounding" : "idle") + " in " + summing_name[i + 1]);
  // SSE2 has no wheel loop of its own: its blocks reach the table loop
  for (int k = 0; k < kWheelKernels; ++k)
    if (wheel_kernel_available(static_cast<wheel_kernel>(k)) && static_cast<wheel_kernel>(k) != wheel_kernel::sse2)
      for (int i = 0; i < 2; ++i)
        need(kernel_reached[i][k] > 0,
             std::string(kWheelKernelName[k]) + " wheel kernel in summing path " + summing_name[i + 1]);
  for (wheel_kernel k : {wheel_kernel::sse2, wheel_kernel::avx2})
    if (wheel_kernel_available(k))
      need(echo_reached[static_cast<int>(k)] > 0 && bars_reached[static_cast<int>(k)] > 0,
           std::string(kWheelKernelName[static_cast<int>(k)]) + " echo and bar sums");
  if (wheel_kernel_available(wheel_kernel::avx2))
    need(rotor_reached[static_cast<int>(wheel_kernel::avx2)] > 0 &&
             scanner_reached[static_cast<int>(wheel_kernel::avx2)] > 0,
         "avx2 rotor taps and scanner reads");
  return s;
}

std::string diff_coverage::kernels() const {
  std::string s = "; wheel kernels reached (steady/voices blocks):";
  for (int k = 0; k < kWheelKernels; ++k)
    if (wheel_kernel_available(static_cast<wheel_kernel>(k)))
      s += std::string(" ") + kWheelKernelName[k] + " " + std::to_string(kernel_reached[0][k]) + "/" +
           std::to_string(kernel_reached[1][k]);
  s += "; vector echo/bar sums:";
  for (wheel_kernel k : {wheel_kernel::sse2, wheel_kernel::avx2})
    if (wheel_kernel_available(k))
      s += std::string(" ") + kWheelKernelName[static_cast<int>(k)] + " " + std::to_string(echo_reached[static_cast<int>(k)]) +
           "/" + std::to_string(bars_reached[static_cast<int>(k)]);
  if (wheel_kernel_available(wheel_kernel::avx2))
    s += "; avx2 rotor taps/scanner reads " + std::to_string(rotor_reached[static_cast<int>(wheel_kernel::avx2)]) +
         "/" + std::to_string(scanner_reached[static_cast<int>(wheel_kernel::avx2)]);
  return s;
}

std::string diff_coverage::summary() const {
  int combos = 0;
  for (uint64_t n : flag_combination) combos += n ? 1 : 0;
  auto n = [](uint64_t v) { return std::to_string(v); };
  return n(blocks) + " blocks, " + n(frames) + " frames; flag combinations " + std::to_string(combos) + " of " +
         std::to_string(kFlagCombinations) + "; silent shortcut " + n(silent_shortcut) + " blocks (" +
         n(silent_entries) + " entries, " + n(silent_exits) + " exits); steady chord " + n(steady_chord) + " (" +
         n(steady_entries) + " entries, " + n(steady_exits) + " exits); shared wheel " + n(shared_wheel) +
         "; rotor stopped " + n(rotor_stopped) + "; clock wraps " + n(clock_wrap) + "; steals " + n(steals) + kernels();
}

std::string run_differential(uint32_t seed, uint64_t blocks, diff_coverage& cov, const diff_hook& hook) {
  static j6_engine ref, got;
  std::vector<int16_t> pcm_ref(2 * kLongestBlock + 2), pcm_got(2 * kLongestBlock + 2);
  j6_reset(&ref);
  const std::vector<wheel_kernel> kernels = available_kernels();
  scenario s{{seed ? seed : 1}, ref, cov};
  bool was_silent = false, was_steady = false;
  for (uint64_t block = 0; block < blocks; ++block) {
    host_actions(s);
    bool null_out = false;
    const uint32_t frames = block_frames(s, null_out);
    if (hook) hook(diff_block{seed, block, ref, frames, null_out});
    const std::string unreachable = reachable_state(ref);
    if (!unreachable.empty()) return where(seed, block, frames, "A") + "the harness made an unreachable state: " + unreachable;
    if (!null_out) cov.tally(classify_block(&ref, frames));

    const bool silent = !null_out && silent_shortcut(ref, frames);
    const bool steady = !null_out && !silent && steady_chord(ref);
    ++cov.blocks;
    cov.frames += null_out ? 0 : frames;
    if (!null_out) {
      cov.single_frame += frames == 1;
      if (frames > 16) ++cov.ramp_phase[frames % 16];
      if (frames > 0) ++cov.flag_combination[block_flags(ref)];
      cov.silent_shortcut += silent;
      cov.silent_entries += silent && !was_silent;
      cov.silent_exits += !silent && was_silent;
      cov.steady_chord += steady;
      cov.steady_entries += steady && !was_steady;
      cov.steady_exits += !steady && was_steady;
      cov.shared_wheel += !silent && shared_wheel(ref, frames);
      cov.clock_wrap += clock_overflows(ref, frames);
      cov.rotor_stopped += !ref.safe && !ref.rotor_on && !ref.horn_speed && !ref.drum_speed;
      was_silent = silent;
      was_steady = steady;
    }

    static j6_engine before;
    before = ref;
    const size_t samples = 2 * static_cast<size_t>(frames);
    std::fill(pcm_ref.begin(), pcm_ref.end(), kGuard);
    j6_render_stereo_A(&ref, null_out ? nullptr : pcm_ref.data(), frames);
    const render_path path = classify_block(&before, frames);
    for (size_t vi = 0; vi < sizeof kOptimised; ++vi) {
      const wheel_kernel kernel = kernels[(block + vi) % kernels.size()];
      const std::string name = std::string(1, kOptimised[vi]) + " (" + kWheelKernelName[static_cast<int>(kernel)] + " wheels)";
      const char* vname = name.c_str();
      std::memcpy(&got, &before, sizeof got);
      std::fill(pcm_got.begin(), pcm_got.end(), kGuard);
      const uint32_t reached = render_fast_with(kOptimised[vi], kernel, &got, null_out ? nullptr : pcm_got.data(), frames);
      if (path.summing == sum_path::steady || path.summing == sum_path::voices)
        for (int k = 0; k < kWheelKernels; ++k) {
          if (reached & (1u << k)) ++cov.kernel_reached[path.summing == sum_path::steady ? 0 : 1][k];
          if (reached & (1u << (kEchoReachedShift + k))) ++cov.echo_reached[k];
          if (reached & (1u << (kBarsReachedShift + k))) ++cov.bars_reached[k];
          if (reached & (1u << (kRotorReachedShift + k))) ++cov.rotor_reached[k];
          if (reached & (1u << (kScannerReachedShift + k))) ++cov.scanner_reached[k];
        }
      for (size_t i = 0; i < samples + 2; ++i)
        if (pcm_ref[i] != pcm_got[i]) {
          char buf[160];
          std::snprintf(buf, sizeof buf, "PCM sample %zu (frame %zu %s%s): A %d, %s %d", i, i / 2,
                        i % 2 ? "right" : "left", i >= samples ? ", past the block" : "", pcm_ref[i], vname,
                        pcm_got[i]);
          const std::string rec = first_record_difference(ref, got, "A", vname);
          return where(seed, block, frames, vname) + buf + (rec.empty() ? "" : "; first record difference " + rec);
        }
      const std::string rec = first_record_difference(ref, got, "A", vname);
      if (!rec.empty()) return where(seed, block, frames, vname) + "record field " + rec;
    }
  }
  return {};
}
