// Voicing: the soft clip's examples and the rules that are easy to misread
// (sign handling, truncation, which part of the crossfade is computed).
#include <gtest/gtest.h>

#include "j6_engine.h"
#include "voicing.h"

namespace {

struct Engine {
  j6_engine e;
  voicing_params p;
  Engine() {
    j6_reset(&e);
    voicing_setup(&e, &p);
  }
  void setup() { voicing_setup(&e, &p); }
};

TEST(AmpSaturate, WorkedExamples) {
  struct Case {
    int32_t x;
    uint8_t amount;
    int32_t want;
  };
  const Case cases[] = {
      {10000, 100, 12976}, {-10000, 100, -15328}, {10000, 22, 9839},   {32767, 100, 15236},
      {-32768, 100, -18586}, {2000000, 100, 16477},
      // y = -486 lies in the first bin: interpolated on the 20500 curve
      // (499 * 486 >> 9 = 473), where the 16500 curve would give 470.
      {-80, 100, -473},
  };
  for (const Case& c : cases)
    EXPECT_EQ(amp_saturate(c.x, c.amount), c.want) << "x " << c.x << " amount " << c.amount;
}

TEST(AmpSaturate, AmountZeroIsIdentityAndZeroStaysZero) {
  for (int32_t x : {0, 1, -1, 32767, -32768, 123456789, INT32_MIN, INT32_MAX}) EXPECT_EQ(amp_saturate(x, 0), x) << x;
  for (int a = 0; a <= 255; ++a) EXPECT_EQ(amp_saturate(0, static_cast<uint8_t>(a)), 0) << a;
}

TEST(AmpSaturate, LargeInputsApproachButNeverReachTheClipLevels) {
  // y = x * 1556 / 256 stays below 2^31 here, so the exact curve applies.
  EXPECT_EQ(amp_saturate(300000000, 100), 16499);
  EXPECT_EQ(amp_saturate(-300000000, 100), -20499);
}

TEST(SoftClip, BranchesMeetAtTheTableEnd) {
  // 0xFFFFF interpolates to the last entry; one above takes the exact curve.
  EXPECT_EQ(soft_clip(j6_clip_16500, 16500, 0xFFFFFu), 16244u);  // entries 2047 and 2048 are both 16244
  EXPECT_EQ(soft_clip(j6_clip_16500, 16500, 0x100000u), 16244u);  // 1048576 * 16500 / 1065076
  EXPECT_EQ(soft_clip(j6_clip_20500, 20500, 0x80000000u), 20499u);  // no 32-bit overflow at mag32(INT32_MIN)
}

TEST(VoicingNormal, DriveBelowFourLeavesTheB3PartUnchanged) {
  Engine t;
  for (uint8_t drive = 0; drive <= 3; ++drive) {
    t.e.drive = drive;
    t.setup();
    for (int32_t m : {0, 1, -1, 9999, -32768, 70000}) EXPECT_EQ(voicing_normal(&t.e, &t.p, m), m) << int(drive);
  }
  EXPECT_EQ(t.e.rock_mix, 0);
}

TEST(VoicingNormal, FullRockIsExactlyTheRockChain) {
  Engine t;
  t.e.rock = 1;
  t.e.rock_mix = 32767;
  // Reset parameters, fresh states; worked through the ROCK chain by hand.
  EXPECT_EQ(voicing_normal(&t.e, &t.p, 10000), 6316);
  EXPECT_EQ(voicing_normal(&t.e, &t.p, -12000), -6140);
  EXPECT_EQ(voicing_normal(&t.e, &t.p, 3000), 1856);
  EXPECT_EQ(t.e.rock_mix, 32767);
}

TEST(VoicingNormal, CrossfadeStepsThirtyAndBlendsBothParts) {
  Engine t;
  t.e.rock = 1;
  // W = 30: (9856 * 32737 + 6316 * 30) / 32767
  EXPECT_EQ(voicing_normal(&t.e, &t.p, 10000), 9852);
  EXPECT_EQ(t.e.rock_mix, 30);
  t.e.rock_mix = 32750;
  voicing_normal(&t.e, &t.p, 0);
  EXPECT_EQ(t.e.rock_mix, 32767);
  t.e.rock = 0;
  t.e.rock_mix = 20;
  t.e.drive = 0;
  const j6_engine before = t.e;
  EXPECT_EQ(voicing_normal(&t.e, &t.p, 5000), 5000);
  EXPECT_EQ(t.e.rock_mix, 0);
  // W reached 0: the ROCK states stand still
  EXPECT_EQ(t.e.drive_hp, before.drive_hp);
  EXPECT_EQ(t.e.cab_lp_fast, before.cab_lp_fast);
}

TEST(VoicingSafe, B3IsThePreGainOnly) {
  Engine t;
  t.e.safe = 1;
  EXPECT_EQ(voicing_safe(&t.e, &t.p, 10000), 10117);  // 259 * 10000 / 256
  EXPECT_EQ(voicing_safe(&t.e, &t.p, -12000), -12140);
  EXPECT_EQ(t.e.cab_lp_fast, 0);
}

TEST(VoicingSafe, RockChainWorkedSequence) {
  Engine t;
  t.e.safe = 1;
  t.e.rock = 1;
  t.setup();
  EXPECT_EQ(voicing_safe(&t.e, &t.p, 10000), 8934);
  EXPECT_EQ(voicing_safe(&t.e, &t.p, -12000), -8132);
  EXPECT_EQ(voicing_safe(&t.e, &t.p, 3000), 1523);
  EXPECT_EQ(t.e.rock_mix, 0);
}

TEST(VoicingSafe, SmallNegativeProductTruncatesToZero) {
  // O = 8165337 and safe_gain 526 wrap to O2 = -34: R = -34 / 256 = 0 and
  // the positive curve gives Q = 0.  A floor would give -1 here.
  Engine t;
  t.e.safe = 1;
  t.e.rock = 1;
  t.e.drive = 0;
  t.e.gain = 90;
  t.e.cabinet = 0;
  t.setup();
  EXPECT_EQ(voicing_safe(&t.e, &t.p, 8165337), 0);
}

}  // namespace
