// Rotary speaker: block targets, the two speed glides, the on/off and mix
// switches, and worked taps of both forms.  Expected values are worked by
// hand from the rotor rules.
#include <gtest/gtest.h>

#include <cstring>

#include "j6_engine.h"
#include "rotor.h"

namespace {

struct Rotor : ::testing::Test {
  j6_engine e;
  rotor_params p;
  void SetUp() override {
    j6_reset(&e);
    rotor_setup(&e, &p);
  }
};

TEST_F(Rotor, BlockTargets) {
  EXPECT_EQ(p.horn_target, 612000u);
  EXPECT_EQ(p.drum_target, 143503u);  // 57300000 * 100 wraps before / 10000
  EXPECT_EQ(p.light_depth, 72);
  EXPECT_EQ(p.light_amount, 60);
  EXPECT_EQ(p.horn_depth, 5376);
  e.drum_speed_pct = 50;  // 2865000000 does not wrap
  rotor_setup(&e, &p);
  EXPECT_EQ(p.drum_target, 286500u);
  e.rotor_fast = 0;
  e.rotor_slow_pct = 0;
  e.drum_speed_pct = 0;
  e.rock = 1;
  rotor_setup(&e, &p);
  EXPECT_EQ(p.horn_target, 73000u);
  EXPECT_EQ(p.drum_target, 68000u);
  EXPECT_EQ(p.light_amount, 20);
}

TEST_F(Rotor, LightGlideStepsEverySixteenFramesToTheWrappedTarget) {
  uint32_t drum = 573000;  // reference: ceil(gap / 6800) per step, never past
  uint32_t drum_phase = 0, horn_phase = 0;
  int32_t l, r;
  for (uint32_t frame = 0; frame < 16 * 40000; ++frame) {
    if (frame % 16 == 0 && drum != 143503) {
      const uint32_t gap = drum - 143503;
      drum -= (gap + 6799) / 6800;
    }
    rotor_light(&e, &p, frame, 1000, &l, &r);
    drum_phase += drum;
    horn_phase += 612000;
    ASSERT_EQ(e.drum_speed, drum) << "frame " << frame;
    ASSERT_EQ(e.horn_speed, 612000u) << "frame " << frame;
  }
  EXPECT_EQ(e.drum_speed, 143503u);
  EXPECT_EQ(e.drum_phase, drum_phase);
  EXPECT_EQ(e.horn_phase, horn_phase);
}

TEST_F(Rotor, LightWorkedFrameTruncatesTowardZero) {
  // Angles land on sine index 512 (horn: sine 32767, breathe 29) and 0 (drum).
  // a = 71, c = 0; crossover lo = +-15, hi = +-985.
  for (int32_t y : {1000, -1000}) {
    j6_reset(&e);
    e.horn_phase = 0x40000000u - 612000u;
    e.drum_phase = 0u - 573000u;
    int32_t l, r;
    rotor_light(&e, &p, 1, y, &l, &r);
    EXPECT_EQ(l, y > 0 ? 1676 : -1676);
    EXPECT_EQ(r, y > 0 ? 534 : -534);
  }
}

TEST_F(Rotor, MixZeroPassesYInBothForms) {
  e.rotor_mix = 0;
  rotor_setup(&e, &p);
  const j6_engine before = e;
  int32_t l, r;
  for (int32_t y : {5000, -7000, 40000}) {
    rotor_light(&e, &p, 0, y, &l, &r);
    EXPECT_EQ(l, y);
    EXPECT_EQ(r, y);
  }
  // the light rotor did nothing at all
  EXPECT_EQ(0, std::memcmp(&before, &e, sizeof e));
  for (int32_t y : {5000, -7000, 40000}) {
    rotor_full(&e, &p, y, 0, &l, &r);
    EXPECT_EQ(l, y);
    EXPECT_EQ(r, y);
  }
  // the full rotor keeps turning and writing its lines
  EXPECT_EQ(e.rotor_pos, 3u);
  EXPECT_NE(e.horn_phase, 0u);
  EXPECT_NE(e.horn_line[2], 0);
}

TEST_F(Rotor, FullRotorSwitchedOffRunsDownAndStops) {
  e.rotor_on = 0;
  int32_t l, r;
  uint32_t frames = 0;
  for (int32_t y = 1; e.horn_speed != 0 || e.drum_speed != 0; y = -y * 3 % 30011) {
    ASSERT_LT(++frames, 400000u);
    rotor_full(&e, &p, y, 0, &l, &r);
    ASSERT_EQ(l, y);
    ASSERT_EQ(r, y);
  }
  const uint32_t horn = e.horn_phase, drum = e.drum_phase;
  rotor_full(&e, &p, 1234, 0, &l, &r);
  EXPECT_EQ(e.horn_phase, horn);
  EXPECT_EQ(e.drum_phase, drum);
  EXPECT_EQ(l, 1234);
  EXPECT_EQ(r, 1234);
}

TEST_F(Rotor, FullRotorTapsAtTheSweepExtremes) {
  // Silent input, one sample of 25600 placed where the tap falls: 168 + 21
  // (frac 255) or 168 - 21 (frac 1) samples behind position 500 for the horn,
  // 240 + 7 for the drum.  The tap reads 25500; G is 60 (B3) or 12 (ROCK).
  struct Case {
    uint32_t horn_angle, drum_angle;
    bool drum;
    uint32_t index;
    uint16_t w;
    int32_t left;
  };
  const Case cases[] = {
      {0x40000000u, 0, false, 311, 0, 20349},      // fHL 133
      {0x40000000u, 0, false, 311, 32767, 4069},   // pure ROCK: G = 12
      {0xC0000000u, 0, false, 353, 0, 10251},      // fHL 67
      {0, 0x40000000u, true, 253, 0, 17748},       // fDL 116
  };
  for (const Case& c : cases) {
    j6_reset(&e);
    e.drum_speed = 143503;  // already at the targets: angles move by exactly the speed
    e.horn_phase = c.horn_angle - 612000u;
    e.drum_phase = c.drum_angle - 143503u;
    e.rotor_pos = 500;
    (c.drum ? e.drum_line : e.horn_line)[c.index] = 25600;
    int32_t l, r;
    rotor_full(&e, &p, 0, c.w, &l, &r);
    EXPECT_EQ(l, c.left) << "index " << c.index << " w " << c.w;
    EXPECT_EQ(r, 0) << "index " << c.index;
    EXPECT_EQ(e.rotor_pos, 501u);
  }
}

}  // namespace
