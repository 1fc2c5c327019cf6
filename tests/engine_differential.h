// Randomised differential run: the plain render form A against the
// optimised variants a, b and c, block after block, from one seed.  Every
// variant renders the same block from the same record; the PCM (with a
// guard after it) and all record bytes must agree after every block.  The
// variants take the wheel kernels this machine runs in turn (wheel_kernel.h).
//
// The scenario walks through what the optimised core specialises on: every
// combination of the mode flags switched between blocks, blocks of one
// frame and of every phase against the 16-frame ramp step, held chords
// settling into steady-chord summing and leaving it, silence reaching the
// silent shortcut and leaving it, the clock just before its 32-bit wrap,
// and voices stolen inside a full chord.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "j6_engine.h"
#include "render_path.h"
#include "wheel_kernel.h"

// The mode flags a block can be specialised on, as bits.
enum diff_flag : uint32_t {
  kFlagSafe = 1u << 0,
  kFlagRock = 1u << 1,
  kFlagSaw = 1u << 2,            // osc_mode 1 or saw_blend non-zero
  kFlagRotorOff = 1u << 3,       // rotor_on 0 or rotor_mix 0
  kFlagEffectsOff = 1u << 4,     // scanner, echo and reverb all off
  kFlagPercussionIdle = 1u << 5,  // percussion_on 0 or percussion_env 0
  kFlagLeakage = 1u << 6,
};
inline constexpr int kFlagCombinations = 1 << 7;

// The block about to be rendered: every variant starts from `before`.
struct diff_block {
  uint32_t seed;
  uint64_t index;
  const j6_engine& before;
  uint32_t frames;
  bool null_out;
};

// The flags of a record, as a combination of diff_flag bits.
uint32_t block_flags(const j6_engine& e);

// What a run reached, judged from the record before each block by the
// render's own rules for choosing its shortcuts.
struct diff_coverage {
  uint64_t blocks = 0;
  uint64_t frames = 0;
  uint64_t single_frame = 0;
  uint64_t ramp_phase[16] = {};  // blocks longer than 16 frames, by frames mod 16
  uint64_t flag_combination[kFlagCombinations] = {};
  uint64_t silent_shortcut = 0, silent_entries = 0, silent_exits = 0;
  uint64_t steady_chord = 0, steady_entries = 0, steady_exits = 0;
  uint64_t shared_wheel = 0;
  uint64_t rotor_stopped = 0;  // full rotor switched off with both rotors at rest
  uint64_t clock_wrap = 0;  // blocks whose frames carry the clock past 2^32
  uint64_t steals = 0;      // note-ons that took a held voice of a full chord

  // The fast render's own choice for each block (classify_block): every
  // summing path, each fast summing path with every wheel form, and every
  // form of each stage on the blocks that run the fast stages.
  uint64_t summing[4] = {};
  uint64_t summing_wheels[2][3] = {};  // steady, voices x sine, organ, saw
  uint64_t voicing[5] = {};
  uint64_t rotor[5] = {};
  uint64_t scanner[2] = {};           // dry, wet
  uint64_t space[4] = {};             // off, echo, reverb, both
  uint64_t percussion[2][2] = {};     // steady, voices x idle, sounding
  void tally(const render_path& p);
  // Blocks on which each available wheel kernel (wheel_kernel.h) ran its
  // wheel loops, as the render itself reports: steady, voices x kernel.
  uint64_t kernel_reached[2][kWheelKernels] = {};
  uint64_t echo_reached[kWheelKernels] = {};  // blocks on which a vector kernel's echo ran
  uint64_t bars_reached[kWheelKernels] = {};  // and its per-voice bar sums
  uint64_t rotor_reached[kWheelKernels] = {};    // and its full rotor's taps (AVX2 alone)
  uint64_t scanner_reached[kWheelKernels] = {};  // and its scanner's wet reads (AVX2 alone)
  std::string kernels() const;

  // Names what was never reached, or "" when everything was.
  std::string missing() const;
  std::string summary() const;
};

using diff_hook = std::function<void(const diff_block&)>;

// Renders `blocks` blocks from `seed`, calling `hook` (when set) before
// each.  Returns "" when every block agreed; else what replays the first
// disagreement: seed, block, frames, variant, and the first differing PCM
// sample or record field by name.
std::string run_differential(uint32_t seed, uint64_t blocks, diff_coverage& coverage, const diff_hook& hook = {});
