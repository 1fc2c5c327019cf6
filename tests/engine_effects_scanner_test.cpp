// Scanner: the dry/wet switching, the swept read and the blend on the
// unsaturated input.  Values are worked by hand from the scanner rules.
#include <gtest/gtest.h>

#include "j6_engine.h"
#include "scanner.h"

namespace {

struct Scanner : ::testing::Test {
  j6_engine e;
  void SetUp() override { j6_reset(&e); }
};

TEST_F(Scanner, DepthPerModeAndPercent) {
  struct Case {
    uint8_t mode, depth;
    int32_t want;
  };
  const Case cases[] = {
      {0, 58, 1781},   // 12 * 58 * 256 / 100
      {5, 58, 2821},   // C2: 19 units per percent
      {3, 100, 6656},  // V3 at full depth: +-26 samples
      {9, 100, 6656},  // an "off" mode still has a base: (9 - 1) mod 3 = 2
      {6, 255, 16972},
  };
  for (const Case& c : cases) {
    e.vibrato_mode = c.mode;
    e.vibrato_depth = c.depth;
    EXPECT_EQ(scanner_depth(&e), c.want) << "mode " << int(c.mode) << " depth " << int(c.depth);
  }
}

TEST_F(Scanner, OffWithNoMixIsIdentityAndTheLfoStands) {
  const uint8_t off_modes[][2] = {{0, 58}, {7, 58}, {255, 58}, {1, 0}};
  for (const auto& mode : off_modes) {
    e.vibrato_mode = mode[0];
    e.vibrato_depth = mode[1];
    e.vibrato_phase = 12345;
    e.vibrato_pos = 511;
    for (int32_t x : {0, -1, 40000, -40000, 7}) EXPECT_EQ(scanner_process(&e, x, 1781), x);
    EXPECT_EQ(e.vibrato_phase, 12345u);
    EXPECT_EQ(e.vibrato_pos, 4u);  // wrapped after 511
    EXPECT_EQ(e.vibrato_line[511], 0);
    EXPECT_EQ(e.vibrato_line[1], 32767);  // 40000 stored saturated
    EXPECT_EQ(e.vibrato_line[2], -32768);
  }
}

TEST_F(Scanner, ZeroDepthReadsTheCentreDelayAndBlendsWithAFloor) {
  e.vibrato_mode = 1;
  e.vibrato_mix = 32767;
  for (int i = 0; i < 512; ++i) e.vibrato_line[i] = static_cast<int16_t>(i * 10);
  e.vibrato_pos = 200;
  // wet = line[45] = 450; 1000 + floor((450 - 1000) * 32767 / 32768) = 450
  EXPECT_EQ(scanner_process(&e, 1000, 0), 450);
  EXPECT_EQ(e.vibrato_line[200], 1000);
  EXPECT_EQ(e.vibrato_pos, 201u);
  EXPECT_EQ(e.vibrato_phase, 505000u);
}

TEST_F(Scanner, NegativeSweepInterpolatesAcrossTheLineWrap) {
  // Phase lands on sine index 1536 (-32767): m = trunc(-32767 * 129 / 32768)
  // = -128, so D = 154 and frac = 128: r = 0 and its older neighbour is 511.
  e.vibrato_mode = 1;
  e.vibrato_mix = 32767;
  e.vibrato_phase = 0xC0000000u - 505000u;
  e.vibrato_pos = 154;
  e.vibrato_line[0] = 1000;
  e.vibrato_line[511] = -3000;
  // wet = (1000 * 128 - 3000 * 128) >> 8 = -1000; 0 + floor(-1000 * 32767 / 32768)
  EXPECT_EQ(scanner_process(&e, 0, 129), -1000);
}

TEST_F(Scanner, LineStoresSaturatedButTheBlendUsesTheRawInput) {
  e.vibrato_mode = 1;
  e.vibrato_mix = 32767;
  // wet = 0: 40000 + floor(-40000 * 32767 / 32768) = 1 (a saturated x would give 0)
  EXPECT_EQ(scanner_process(&e, 40000, 0), 1);
  EXPECT_EQ(e.vibrato_line[0], 32767);
}

TEST_F(Scanner, MixRampsNinetySixPerSample) {
  e.vibrato_mode = 2;
  for (int i = 0; i < 341; ++i) scanner_process(&e, 0, 0);
  EXPECT_EQ(e.vibrato_mix, 32736);
  scanner_process(&e, 0, 0);
  EXPECT_EQ(e.vibrato_mix, 32767);
  e.vibrato_mode = 4;
  e.vibrato_mix = 16400;  // within one step above the chorus target
  scanner_process(&e, 0, 0);
  EXPECT_EQ(e.vibrato_mix, 16384);
  e.vibrato_mix = 16481;
  scanner_process(&e, 0, 0);
  EXPECT_EQ(e.vibrato_mix, 16385);
}

TEST_F(Scanner, TurningOffAtMixHundredGivesOneMoreWetSample) {
  e.vibrato_mix = 100;
  // mix 4, line silent: 10000 + floor(-10000 * 4 / 32768) = 9998
  EXPECT_EQ(scanner_process(&e, 10000, 1781), 9998);
  EXPECT_EQ(e.vibrato_mix, 4);
  EXPECT_EQ(e.vibrato_phase, 505000u);
  EXPECT_EQ(scanner_process(&e, 10000, 1781), 10000);
  EXPECT_EQ(e.vibrato_mix, 0);
  EXPECT_EQ(e.vibrato_phase, 505000u);
}

TEST_F(Scanner, ChorusOfAConstantInputSettlesOnIt) {
  e.vibrato_mode = 4;
  const int32_t depth = scanner_depth(&e);
  int32_t y = 0;
  for (int i = 0; i < 400; ++i) y = scanner_process(&e, 5000, depth);
  EXPECT_EQ(e.vibrato_mix, 16384);
  for (int i = 0; i < 9000; ++i) {  // a whole LFO cycle
    y = scanner_process(&e, 5000, depth);
    ASSERT_EQ(y, 5000) << "sample " << i;
  }
}

}  // namespace
