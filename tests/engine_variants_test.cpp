// Differential test: every render variant against the straightforward form A
// on randomised scenarios, comparing PCM and the whole engine record after
// every call.  A failure names the seed, the step and the first differing
// byte of the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "legacy_scenario.h"
#include "render_variants.h"
#include "xorshift32.h"

namespace {

using render_fn = void (*)(j6_engine*, int16_t*, uint32_t);

// Never two draws as arguments of one call, whose order the compiler
// chooses (last argument first with GCC on x86-64, first with GCC on 32-bit
// ARM): several draws for one call are named first, last argument first, so
// that a seed makes the same scenario on every machine.
struct rng {
  uint32_t x;
  uint32_t next() { return xorshift32(x); }
  uint32_t below(uint32_t n) { return next() % n; }
};

// One random host action between render calls.
void random_action(j6_engine* e, rng& r) {
  switch (r.below(12)) {
    case 0:
    case 1:
    case 2: {
      const uint32_t tag = r.below(4);
      const auto manual = static_cast<uint8_t>(r.below(3));
      j6_note_on_tagged(e, static_cast<uint8_t>(24 + r.below(90)), manual, 100, tag);
      break;
    }
    case 3:
      j6_note_off_tagged(e, 1 + r.below(3));
      break;
    case 4:
      for (const j6_voice& v : e->voice)
        if (v.active && v.tag == 0 && r.below(2)) j6_note_off(e, v.note, v.manual);
      break;
    case 5: {
      const auto position = static_cast<uint8_t>(r.below(10));
      const auto bar = static_cast<uint8_t>(r.below(9));
      j6_drawbar(e, static_cast<uint8_t>(r.below(3)), bar, position);
      break;
    }
    case 6: e->osc_mode = static_cast<uint8_t>(r.below(2)); break;
    case 7:
      e->rock = static_cast<uint8_t>(r.below(2));
      break;
    case 8: e->percussion_on = static_cast<uint8_t>(r.below(2)); break;
    case 9: e->rotor_fast = static_cast<uint8_t>(r.below(2)); break;
    case 10:
      if (r.below(8) == 0) j6_panic(e);
      break;
    default:
      break;  // just render on
  }
}

void randomise_parameters(j6_engine* e, rng& r) {
  e->safe = static_cast<uint8_t>(r.below(2));
  e->click = static_cast<uint8_t>(r.below(3) == 0 ? 0 : r.below(101));
  e->leakage = static_cast<uint8_t>(r.below(3) == 0 ? 0 : r.below(101));
  e->vibrato_mode = static_cast<uint8_t>(r.below(8));
  e->vibrato_depth = static_cast<uint8_t>(r.below(101));
  e->rotor_mix = static_cast<uint8_t>(r.below(101));
  e->delay_mix = static_cast<uint8_t>(r.below(2) ? 0 : r.below(101));
  e->reverb_type = static_cast<uint8_t>(r.below(5));
  e->reverb_mix = static_cast<uint8_t>(r.below(101));
  e->rock = static_cast<uint8_t>(r.below(2));
  e->rock_mix = r.below(2) ? 0 : 0x7FFF;
  e->percussion_harmonic = static_cast<uint8_t>(2 + r.below(2));
  e->steady_off = static_cast<uint8_t>(r.below(6) == 0);
}

void run_scenario(uint32_t seed, render_fn variant, const char* name) {
  static j6_engine ref, got;
  rng r{seed};
  j6_reset(&ref);
  randomise_parameters(&ref, r);
  got = ref;
  std::vector<int16_t> pcm_ref, pcm_got;
  const uint32_t blocks[] = {1, 7, 16, 100, 128, 256, 4096, 5000};
  for (int step = 0; step < 60; ++step) {
    // the same action on both: the records are equal, so the draws are too
    rng twin = r;
    random_action(&ref, r);
    random_action(&got, twin);
    const uint32_t frames = r.below(4) == 0 ? r.below(300) : blocks[r.below(8)];
    pcm_ref.assign(2 * static_cast<size_t>(frames) + 2, 0x5A5A);
    pcm_got.assign(2 * static_cast<size_t>(frames) + 2, 0x5A5A);
    j6_render_stereo_A(&ref, pcm_ref.data(), frames);
    variant(&got, pcm_got.data(), frames);
    ASSERT_EQ(pcm_ref, pcm_got) << name << " seed " << seed << " step " << step << " frames " << frames;
    ASSERT_EQ(sizeof ref, first_difference(ref, got))
        << name << " seed " << seed << " step " << step << ": first differing record byte";
  }
}

TEST(RenderVariants, AgreeWithPlainFormOnRandomScenarios) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    run_scenario(seed * 2654435761u, j6_render_stereo_a, "a");
    run_scenario(seed * 2654435761u, j6_render_stereo_b, "b");
    run_scenario(seed * 2654435761u, j6_render_stereo_c, "c");
  }
}

// A dense held chord is where shared-wheel and steady-chord modes are taken.
TEST(RenderVariants, AgreeOnDenseChordsWithPercussionAndLeakage) {
  static j6_engine ref, got;
  for (render_fn variant : {j6_render_stereo_a, j6_render_stereo_b, j6_render_stereo_c})
    for (int n = 3; n <= 12; n += 3) {
      j6_reset(&ref);
      ref.leakage = 20;
      ref.click = 40;
      for (uint8_t bank = 0; bank < 3; ++bank)
        for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(&ref, bank, bar, 8);
      for (int i = 0; i < n; ++i) j6_note_on(&ref, static_cast<uint8_t>(48 + 2 * i), static_cast<uint8_t>(i % 3), 100);
      got = ref;
      std::vector<int16_t> pa(512), pb(512);
      for (int k = 0; k < 40; ++k) {
        if (k == 20) {
          j6_note_off(&ref, 48, 0);
          j6_note_off(&got, 48, 0);
        }
        j6_render_stereo_A(&ref, pa.data(), 256);
        variant(&got, pb.data(), 256);
        ASSERT_EQ(pa, pb) << "n " << n << " block " << k;
        ASSERT_EQ(sizeof ref, first_difference(ref, got)) << "n " << n << " block " << k;
      }
    }
}

// Renders one block with A into `ref` and with each optimised variant from
// the same record; PCM and record must agree.  Returns false on the first
// difference (after reporting it under `what`).
bool block_agrees(j6_engine& ref, uint32_t frames, const std::string& what) {
  static j6_engine before, got;
  before = ref;
  std::vector<int16_t> pa(2 * static_cast<size_t>(frames) + 2, 0x5A5A);
  j6_render_stereo_A(&ref, pa.data(), frames);
  for (render_fn variant : {j6_render_stereo_a, j6_render_stereo_b, j6_render_stereo_c}) {
    got = before;
    std::vector<int16_t> pb(pa.size(), 0x5A5A);
    variant(&got, pb.data(), frames);
    EXPECT_EQ(pa, pb) << what;
    EXPECT_EQ(sizeof ref, first_difference(ref, got)) << what << ": first differing record byte";
    if (pa != pb || first_difference(ref, got) != sizeof ref) return false;
  }
  return true;
}

// Blocks that end exactly on the clock's wrap, one frame before and after
// it, in steady chords, per-voice summing with the percussion sounding, and
// silence.
TEST(RenderVariants, AgreeOnBlocksEndingAtTheClockWrap) {
  static j6_engine e;
  for (int sound = 0; sound < 3; ++sound)
    for (uint32_t frames : {1u, 15u, 16u, 17u, 256u})
      for (uint32_t past = 0; past < 4; ++past) {  // clock + frames - 2^32 = past - 2
        j6_reset(&e);
        const int notes = sound == 0 ? 4 : sound == 1 ? 1 : 0;
        for (int i = 0; i < notes; ++i) j6_note_on(&e, static_cast<uint8_t>(48 + 5 * i), static_cast<uint8_t>(i % 3), 100);
        std::vector<int16_t> pcm(2 * 300);
        j6_render_stereo_A(&e, pcm.data(), 300);  // chords settle, the percussion sounds
        e.clock = 0xFFFFFFFFu - frames + past - 1;
        const std::string what = "sound " + std::to_string(sound) + " frames " + std::to_string(frames) + " clock " +
                                 std::to_string(e.clock);
        for (int k = 0; k < 3; ++k)
          if (!block_agrees(e, frames, what + " block " + std::to_string(k))) return;
      }
}

// One upper key held through the whole percussion decay (about 19000
// frames, in per-voice summing since one key never takes steady-chord
// mode), the envelope's last frames falling at every place in a block.
// Besides the trigger value, envelopes written into the record start the
// decay just above each of its step thresholds.
TEST(RenderVariants, AgreeThroughAWholePercussionDecay) {
  static j6_engine e;
  for (uint32_t start : {0x7FFFu, 40000u, 30003u, 20002u, 10001u})
    for (uint32_t block : {256u, 7u, 12000u})  // the longest crosses a step threshold
      for (uint8_t harmonic : {2, 3}) {
        if (start != 0x7FFF && harmonic == 2) continue;
        j6_reset(&e);
        e.percussion_harmonic = harmonic;
        e.leakage = 30;
        j6_note_on(&e, 60, 0, 100);
        e.percussion_env = start;
        for (uint32_t done = 0; e.percussion_env != 0 || done < 20000; done += block)
          if (!block_agrees(e, block, "start " + std::to_string(start) + " block " + std::to_string(block) +
                                          " at frame " + std::to_string(done)))
            return;
      }
}

// Blocks that start while the saw crossfade is a few steps from either
// end, in both oscillator modes, SAFE and not, held chords and single keys:
// only a crossfade that stays at its end point all block is a fixed wheel form.
TEST(RenderVariants, AgreeAsTheSawCrossfadeReachesItsEnds) {
  static j6_engine e;
  for (int safe = 0; safe < 2; ++safe)
    for (int notes : {1, 4})
      for (uint8_t osc : {0, 1})
        for (uint32_t away : {0u, 1u, 127u, 128u, 129u, 1000u}) {
          j6_reset(&e);
          e.safe = static_cast<uint8_t>(safe);
          for (int i = 0; i < notes; ++i) j6_note_on(&e, static_cast<uint8_t>(50 + 7 * i), static_cast<uint8_t>(i % 3), 100);
          std::vector<int16_t> pcm(2 * 300);
          j6_render_stereo_A(&e, pcm.data(), 300);  // chords settle into steady-chord mode
          e.osc_mode = osc;
          e.saw_blend = static_cast<uint16_t>(osc == 1 ? 0x7FFF - away : away);
          const std::string what = "safe " + std::to_string(safe) + " notes " + std::to_string(notes) + " osc " +
                                   std::to_string(osc) + " blend " + std::to_string(e.saw_blend);
          for (uint32_t frames : {1u, 8u, 64u})
            if (!block_agrees(e, frames, what + " frames " + std::to_string(frames))) return;
        }
}

// Keys held until their age stops at 0xFFFF (about 1.5 s), in per-voice
// summing (one or two keys never take steady-chord mode), with and without
// the key click and the leakage: blocks of several lengths carry the cap
// across every place in a chunk.
TEST(RenderVariants, AgreeAsAHeldKeysAgeReachesItsCap) {
  static j6_engine held, e;
  for (int notes : {1, 2})
    for (uint8_t click : {0, 40}) {
      j6_reset(&held);
      held.click = click;
      held.leakage = notes == 2 ? 30 : 0;
      for (int i = 0; i < notes; ++i) j6_note_on(&held, static_cast<uint8_t>(55 + 7 * i), static_cast<uint8_t>(i), 100);
      constexpr uint32_t kLeadIn = 0xFFFFu - 50;  // the keys' age when the compared blocks start
      std::vector<int16_t> pcm(2 * 4096);
      for (uint32_t left = kLeadIn; left > 0;) {
        const uint32_t n = left < 4096 ? left : 4096;
        j6_render_stereo_A(&held, pcm.data(), n);
        left -= n;
      }
      for (const j6_voice& v : held.voice)
        if (v.active) {
          ASSERT_EQ(kLeadIn, v.age);
        }
      for (uint32_t frames : {1u, 7u, 16u, 23u}) {
        e = held;
        const std::string what = "notes " + std::to_string(notes) + " click " + std::to_string(click) + " frames " +
                                 std::to_string(frames);
        for (int k = 0; k < 100 / static_cast<int>(frames) + 2; ++k)
          if (!block_agrees(e, frames, what + " block " + std::to_string(k))) return;
        for (const j6_voice& v : e.voice)
          if (v.active) {
            EXPECT_EQ(0xFFFFu, v.age) << what;
          }
      }
    }
}

// A percussion envelope left in the record with no key to sound it: the
// last steps from 1 to 0 alone must not count as sound.
TEST(RenderVariants, AgreeOnAnEnvelopeWithoutKeys) {
  static j6_engine e;
  for (uint32_t env : {1u, 2u, 3u, 4u, 10001u, 0x7FFFu, 0x9000u})
    for (uint32_t frames : {1u, 5u, 64u}) {
      j6_reset(&e);
      e.space_clear_pos = 16384;  // past the clearing walk
      e.percussion_env = env;
      const std::string what = "env " + std::to_string(env) + " frames " + std::to_string(frames);
      for (int k = 0; k < 4; ++k)
        if (!block_agrees(e, frames, what + " block " + std::to_string(k))) return;
    }
}

// The single-key SAFE B3 scenario whose hash an original build produced.
TEST(RenderVariants, LegacyHashHoldsForEveryVariant) {
  static j6_engine engine;
  for (render_fn render : {j6_render_stereo_A, j6_render_stereo_a, j6_render_stereo_b, j6_render_stereo_c})
    EXPECT_EQ(0x87A297FBF56DDA4Dull, legacy_scenario_hash(&engine, render));
}

}  // namespace
