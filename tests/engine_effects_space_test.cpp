// Space stage: block parameters, echo and reverb taps, truncation of the
// small divisions and which counters run in which mode.  Expected values
// are worked by hand from the space rules.
#include <gtest/gtest.h>

#include <cstring>

#include "j6_engine.h"
#include "space.h"

namespace {

struct Space : ::testing::Test {
  j6_engine e;
  space_params p;
  int32_t left = 0, right = 0;
  void SetUp() override { j6_reset(&e); }
  // Repeats the block setup before every frame, so a field a test changes on e between two calls
  // counts from the next one. left and right go in dry and are overwritten with the result.
  void run(int32_t l, int32_t r) {
    space_setup(&e, &p);
    left = l;
    right = r;
    space_process(&e, &left, &right, &p);
  }
};

TEST_F(Space, BlockParameters) {
  struct Case {
    uint8_t type, decay, damp;
    int32_t feedback, div;
    uint32_t recip;
  };
  // The rows fit damp_div = 2 + damp / 14 in whole numbers (60 gives 6, 27 gives 3) and damp_recip
  // = 65536 / damp_div rounded down (65536 / 6 = 10922).
  const Case cases[] = {
      {0, 50, 60, 212, 6, 10922}, {1, 50, 0, 101, 2, 32768},   {3, 200, 255, 232, 20, 3276},
      {9, 255, 14, 232, 3, 21845}, {2, 0, 27, 115, 3, 21845},
  };
  for (const Case& c : cases) {
    e.reverb_type = c.type;
    e.reverb_decay = c.decay;
    e.reverb_damp = c.damp;
    space_setup(&e, &p);
    EXPECT_EQ(p.feedback, c.feedback) << "type " << int(c.type) << " decay " << int(c.decay);
    EXPECT_EQ(p.damp_div, c.div) << "damp " << int(c.damp);
    EXPECT_EQ(p.damp_recip, c.recip) << "damp " << int(c.damp);
    EXPECT_EQ(p.reverb_type, c.type);
  }
  EXPECT_EQ(p.echo_delay, 7700);
  EXPECT_EQ(p.delay_tone, 40);
}

TEST_F(Space, OffChangesNothing) {
  const j6_engine before = e;
  run(1234, -5678);
  EXPECT_EQ(left, 1234);
  EXPECT_EQ(right, -5678);
  // Comparing the whole record also proves that no counter moved and no line was written.
  EXPECT_EQ(0, std::memcmp(&before, &e, sizeof e));
}

TEST_F(Space, LongEchoTimeWrapsToAShortDelay) {
  e.delay_mix = 100;
  e.delay_time = 108;  // 16520 samples, modulo 16384: 136
  e.delay_tone = 0;    // left 100 %, right 80 %
  e.delay_pos = 50;
  // The read index wraps below zero: 50 - 136 = -86, masked to 16298.
  e.delay_line[(50 - 136) & 16383] = -10000;
  run(-3, -4);
  EXPECT_EQ(left, -10003);
  EXPECT_EQ(right, -8004);
  // 30 * -10000 / 130 + -7 / 4, each truncated: -2307 - 1
  EXPECT_EQ(e.delay_line[50], -2308);
  EXPECT_EQ(e.delay_pos, 51u);
  EXPECT_EQ(e.reverb_pos, 0u);  // echo only: the reverb stands
}

TEST_F(Space, EchoColourAtTheResetTone) {
  e.delay_mix = 50;
  e.delay_line[(0 - 7700) & 16383] = 10000;
  run(0, 0);
  EXPECT_EQ(left, 4350);   // 50 * (87 * 10000 / 100) / 100
  EXPECT_EQ(right, 4400);  // 50 * (88 * 10000 / 100) / 100
}

// With the lines silent, the diffuser gives 0 - 1000 / 3 = -333 on the left. Type 1 takes the
// right from the stored 1000 instead, type 2 from the same -333.
TEST_F(Space, RoomOneSendsTheDiffuserTailRight) {
  e.reverb_mix = 50;
  e.reverb_diffuse[0] = 1000;
  e.reverb_type = 1;
  run(0, 0);
  EXPECT_EQ(left, -166);   // out = 0 - 333; -16650 / 100
  EXPECT_EQ(right, 454);   // 50 * 1000 / 110
  EXPECT_EQ(e.reverb_diffuse[0], 333);
  e.reverb_type = 2;
  // The first run moved reverb_pos on to 1, so the next frame reads cell 1.
  e.reverb_diffuse[1] = 1000;
  run(0, 0);
  EXPECT_EQ(left, -166);
  EXPECT_EQ(right, -151);  // -16650 / 110
}

TEST_F(Space, SmallNegativeSumTruncatesToZero) {
  e.reverb_type = 2;
  e.reverb_mix = 100;
  // An arithmetic shift by 3 would round -7 down to -1 and leave a trace in the lines.
  run(-3, -4);  // x = -7 / 8 = 0
  EXPECT_EQ(e.reverb_line_a[0], 0);
  EXPECT_EQ(e.reverb_line_b[0], 0);
  EXPECT_EQ(e.reverb_line_c[0], 0);
  run(-4, -4);  // x = -1
  EXPECT_EQ(e.reverb_line_a[1], -1);
}

TEST_F(Space, OneCounterMaskedPerLineWithTruncatingDamping) {
  e.reverb_type = 2;  // feedback 115 + 25 = 140
  e.reverb_mix = 100;
  e.reverb_pos = 7000;  // a, b at 856; c at 2904; diffuser at 344
  // Opposite values cancel in the average, so the wet part is 0 and the outputs below stay at the
  // dry 800 and 0.
  e.reverb_line_a[856] = 1000;
  e.reverb_line_b[856] = -1000;
  run(800, 0);  // x = 100
  EXPECT_EQ(e.reverb_pos, 7001u);
  EXPECT_EQ(e.reverb_lp_a, 166);   // 1000 / 6
  EXPECT_EQ(e.reverb_lp_b, -166);  // truncated, not -167
  EXPECT_EQ(e.reverb_line_a[856], 190);  // 166 * 140 / 256 + 100
  EXPECT_EQ(e.reverb_line_b[856], 10);   // -90 + 100
  EXPECT_EQ(e.reverb_line_c[2904], 100);
  EXPECT_EQ(e.reverb_diffuse[344], 0);  // avg 0 and an empty diffuser
  EXPECT_EQ(left, 800);
  EXPECT_EQ(right, 0);
}

TEST_F(Space, EchoLineIsWipedWhileOnlyTheReverbRuns) {
  // Filled with ones so that a wiped cell differs from an untouched one.
  for (int16_t& v : e.delay_line) v = 1;
  e.reverb_type = 1;
  e.reverb_mix = 10;
  e.delay_pos = 16380;
  for (int i = 0; i < 10; ++i) run(0, 0);
  // The counter itself runs on past 16384; only the index is masked. Ten frames clear cells 16380
  // to 16383 and 0 to 5, so 16379 and 6 must keep their ones.
  EXPECT_EQ(e.delay_pos, 16390u);
  EXPECT_EQ(e.reverb_pos, 10u);
  for (uint32_t i = 16380; i < 16390; ++i) EXPECT_EQ(e.delay_line[i & 16383], 0) << i;
  EXPECT_EQ(e.delay_line[6], 1);
  EXPECT_EQ(e.delay_line[16379], 1);
}

}  // namespace
