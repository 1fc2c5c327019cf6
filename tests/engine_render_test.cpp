// The block render: its contract, the summing modes, tails and silence,
// worked out by hand from the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_fixture.h"
#include "percussion.h"
#include "tails.h"
#include "xorshift32.h"

namespace {

j6_engine a, b;

// A quiet, dry engine: no effect tails, SAFE path.
void dry(j6_engine* e) {
  j6_reset(e);
  e->delay_mix = 0;
  e->reverb_type = 0;
  e->reverb_mix = 0;
  e->percussion_on = 0;
}

// The 32-bit form of the percussion's share equals the exact 64-bit
// truncating quotient over every envelope, for sums at the edges of the
// 12-wheel range and random ones, and beyond either range where it falls back.
TEST(Render, PercussionShareIsTheExactQuotient) {
  uint32_t x = 0x2545F491u;
  std::vector<int32_t> sums = {0, 1, -1, 31, -31, 32, 8124, -8125, 260000, -260001, 429576, -429576, 524287,
                               -524287, 524288, -524288, INT32_MAX, INT32_MIN};
  for (int i = 0; i < 40; ++i) sums.push_back(static_cast<int32_t>(xorshift32(x) % 859153u) - 429576);
  for (int32_t sum : sums) {
    for (uint32_t env = 0; env <= 0x7FFFu; ++env)
      ASSERT_EQ(static_cast<int32_t>(static_cast<int64_t>(sum) * env / 260000), percussion_share(sum, env))
          << "sum " << sum << " env " << env;
    for (uint32_t env : {0x8000u, 0xFFFFu, 1000000u})
      EXPECT_EQ(static_cast<int32_t>(static_cast<int64_t>(sum) * env / 260000), percussion_share(sum, env));
  }
}

TEST(Render, NullOutChangesNothing) {
  j6_reset(&a);
  j6_note_on(&a, 60, 0, 100);
  b = a;
  j6_render_stereo(&a, nullptr, 256);
  EXPECT_EQ(sizeof a, first_difference(a, b));
}

TEST(Render, ZeroFramesStillRunsBlockSetup) {
  j6_reset(&a);
  for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(&a, 0, bar, 8);
  a.percussion_on = 0;
  j6_note_on(&a, 60, 0, 100);
  j6_note_on(&a, 62, 0, 100);  // two voices with every bar out: sum 4608
  int16_t dummy[2];
  const uint32_t clock = a.clock;
  j6_render_stereo(&a, dummy, 0);
  EXPECT_EQ(100660224u / 4608u, a.headroom_gain);
  EXPECT_EQ(21844, a.headroom_gain);
  EXPECT_EQ(clock, a.clock);
}

TEST(Render, EnvelopeRisesThenFreesAfterRelease) {
  dry(&a);
  j6_note_on(&a, 60, 1, 100);
  render(&a, 1, 256);
  EXPECT_EQ(1024, a.voice[0].level);
  render(&a, 30, 256);
  EXPECT_EQ(31 * 1024, a.voice[0].level);
  render(&a, 1, 256);
  EXPECT_EQ(0x7FFF, a.voice[0].level);
  j6_note_off(&a, 60, 1);
  render(&a, 127, 256);  // 32767 - 127 * 256 = 255
  EXPECT_EQ(1, a.voice[0].active);
  EXPECT_EQ(255, a.voice[0].level);
  render(&a, 1, 256);
  EXPECT_EQ(0, a.voice[0].active);

  // Released during the attack, the level steps down from a multiple of
  // 1024 onto 256 exactly, and a released voice at 256 ends instead of
  // sounding once more at 0.
  dry(&a);
  j6_note_on(&a, 60, 1, 100);
  render(&a, 2, 256);
  j6_note_off(&a, 60, 1);
  render(&a, 7, 256);  // 2048 - 7 * 256
  EXPECT_EQ(1, a.voice[0].active);
  EXPECT_EQ(256, a.voice[0].level);
  render(&a, 1, 256);
  EXPECT_EQ(0, a.voice[0].active);
}

TEST(Render, FadeOpensOnFirstSoundingFrameAndClosesIn63Frames) {
  dry(&a);
  j6_note_on(&a, 60, 1, 100);
  render(&a, 1, 256);
  EXPECT_EQ(512, a.out_fade);
  render(&a, 200, 256);
  EXPECT_EQ(0x7FFF, a.out_fade);
  j6_panic(&a);  // no voice left: the next frame is the first silent one
  a.out_fade = 0x7FFF;
  a.sounding = 1;
  a.tail_clean = 0;
  render(&a, 63, 1);
  EXPECT_EQ(511, a.out_fade);
  EXPECT_EQ(0, a.tail_clean);
  render(&a, 1, 1);
  EXPECT_EQ(0, a.out_fade);
  EXPECT_EQ(1, a.tail_clean) << "first silent frame clears the tail";
  EXPECT_EQ(1u, a.space_clear_pos);
}

// A short tap never opens the fade fully, so on the way down out_fade can
// stand at exactly 512: that frame is already silent (it clears the tail
// and runs no stage after the decision), not one more fade frame to 0.
TEST(Render, FadeFromExactly512IsSilent) {
  dry(&a);
  j6_note_on(&a, 60, 1, 100);
  render(&a, 4, 1);
  j6_note_off(&a, 60, 1);
  int seen = 0;
  for (int i = 0; i < 200; ++i) {
    const bool at_512 = a.out_fade == 512 && a.sounding == 0 && a.voice[0].active == 0;
    const uint32_t rotor_pos = a.rotor_pos;
    render(&a, 1, 1);
    if (!at_512) continue;
    ++seen;
    EXPECT_EQ(0, a.out_fade);
    EXPECT_EQ(1, a.tail_clean) << "frame " << i << " from out_fade 512 is the first silent one";
    EXPECT_EQ(rotor_pos, a.rotor_pos) << "a silent frame does not run the rotor";
  }
  EXPECT_EQ(1, seen) << "the tap's fade passes 512 once";
}

TEST(Render, ReverbHoldLength) {
  dry(&a);
  a.reverb_type = 2;
  a.reverb_mix = 20;
  a.reverb_decay = 50;
  j6_note_on(&a, 60, 1, 100);
  render(&a, 64, 64);
  j6_panic(&a);
  a.sounding = 1;
  a.tail_clean = 0;
  a.out_fade = 0x7FFF;
  render(&a, 1, 1);
  EXPECT_EQ(110249u, a.tail_hold);
  render(&a, 110249, 4096);
  EXPECT_EQ(0u, a.tail_hold);
  EXPECT_EQ(0x7FFF, a.out_fade) << "the hold keeps the tail's level";
  render(&a, 1, 1);
  EXPECT_EQ(0x7FFF - 512, a.out_fade);
}

TEST(Render, ClearingWalkThenSilentShortcut) {
  j6_reset(&a);
  std::vector<int16_t> pcm = render(&a, 16383, 256);
  EXPECT_EQ(16383u, a.space_clear_pos);
  for (int16_t s : pcm) ASSERT_EQ(0, s);
  int16_t out[2 * 256];
  EXPECT_FALSE(silent_shortcut(&a, out, 1)) << "walk not finished";
  render(&a, 1, 1);
  EXPECT_EQ(16384u, a.space_clear_pos);
  const uint32_t clock = a.clock;
  EXPECT_TRUE(silent_shortcut(&a, out, 256));
  EXPECT_EQ(clock + 256, a.clock);
}

TEST(Render, SilentShortcutEqualsTheFramePath) {
  j6_reset(&a);
  render(&a, 16384, 4096);
  // a moving drawbar ramp and saw crossfade, with nothing sounding
  j6_drawbar(&a, 1, 5, 8);
  j6_drawbar(&a, 0, 0, 1);
  a.osc_mode = 1;
  a.saw_blend = 1000;
  b = a;
  // same ramp frames: 4096 is a multiple of 16, and > 4096 never takes the shortcut
  std::vector<int16_t> fast = render(&a, 4096, 4096);
  std::vector<int16_t> rest = render(&a, 912, 912);
  std::vector<int16_t> plain = render(&b, 5008, 5008);
  fast.insert(fast.end(), rest.begin(), rest.end());
  EXPECT_EQ(plain, fast);
  EXPECT_EQ(sizeof a, first_difference(a, b)) << "first differing byte offset";
}

// A host may write any saw_blend; the shortcut must move it exactly as 4096
// single frames would, also from above 0x7FFF, where frames clamp it.
TEST(Render, SilentShortcutCrossfadeFromAnyBlend) {
  for (const uint8_t mode : {0, 1})
    for (const uint16_t blend : {0, 1000, 0x7F80, 0x7FFF, 0x8000, 0xFFFF}) {
      j6_reset(&a);
      render(&a, 16384, 4096);
      a.osc_mode = mode;
      a.saw_blend = blend;
      b = a;
      int16_t out[2 * 4096];
      ASSERT_TRUE(silent_shortcut(&a, out, 4096));
      render(&b, 4096, 1);
      EXPECT_EQ(b.saw_blend, a.saw_blend) << "osc_mode " << int(mode) << ", saw_blend " << blend;
    }
}

// Steady-chord mode rounds differently, so the first block whose output
// differs from a steady_off twin is the first steady block.
int first_steady_block(uint8_t click, uint32_t block) {
  for (j6_engine* e : {&a, &b}) {
    dry(e);
    e->click = click;
    j6_note_on(e, 60, 1, 100);
    j6_note_on(e, 64, 1, 100);
    j6_note_on(e, 67, 1, 100);
  }
  b.steady_off = 1;
  for (int k = 0; k < 40; ++k)
    if (render(&a, block, block) != render(&b, block, block)) return k;
  return -1;
}

TEST(Render, SteadyChordEntryBlock) {
  EXPECT_EQ(2, first_steady_block(0, 16)) << "full level after 32 frames";
  EXPECT_EQ(9, first_steady_block(50, 16)) << "with click, age 130 first reached at block start 144";
  // blocks that start exactly one frame short of 130 and exactly at it
  EXPECT_EQ(4, first_steady_block(50, 43)) << "age 129 at block start 129 is too young; 172 is the first";
  EXPECT_EQ(2, first_steady_block(50, 65)) << "age 130 at block start 130 is old enough";
}

TEST(Render, SteadyChordIsLeftOnRelease) {
  first_steady_block(0, 64);
  render(&a, 64, 64);
  render(&b, 64, 64);
  j6_note_off(&a, 60, 1);
  j6_note_off(&b, 60, 1);
  a.steady_off = 0;
  // from here both use the per-voice sum; their records only differ by the
  // steady block's leftovers, so compare the next blocks' PCM from twins
  j6_engine c = a;
  c.steady_off = 1;
  EXPECT_EQ(render(&a, 64, 64), render(&c, 64, 64));
}

TEST(Render, BlockSizeMattersOnlyWhileDrawbarsMove) {
  for (j6_engine* e : {&a, &b}) {
    dry(e);
    j6_note_on(e, 60, 1, 100);
  }
  EXPECT_EQ(render(&a, 1024, 100), render(&b, 1024, 128));
  j6_drawbar(&a, 1, 0, 8);
  j6_drawbar(&b, 1, 0, 8);
  EXPECT_NE(render(&a, 256, 100), render(&b, 256, 128));
}

TEST(Render, ClockAdvancesByFrames) {
  j6_reset(&a);
  j6_note_on(&a, 60, 0, 100);
  render(&a, 1000, 77);
  EXPECT_EQ(1000u, a.clock);
}

}  // namespace
