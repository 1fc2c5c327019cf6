// The engine record: reset state, layout facts hosts rely on, and the wheels.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"
#include "tonewheel.h"

namespace {

// The two fill patterns are bitwise complements, so a byte that reset leaves untouched is certain
// to differ. Filling both with the same value would hide it.
TEST(EngineReset, TwoResetsAreByteIdenticalGapsIncluded) {
  static j6_engine a, b;
  std::memset(&a, 0xA5, sizeof a);  // garbage everywhere, gaps included
  std::memset(&b, 0x5A, sizeof b);
  j6_reset(&a);
  j6_reset(&b);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  EXPECT_EQ(state_hash(a), state_hash(b));
}

// Starts from 0xFF so that an unwritten gap cannot pass by chance. The offsets are literal and
// tied to the present layout: a moved or added field means working them out again.
TEST(EngineReset, GapsAreZero) {
  static j6_engine e;
  std::memset(&e, 0xFF, sizeof e);
  j6_reset(&e);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
  // the three trailing bytes of every voice record, and the gaps between fields
  for (int v = 0; v < J6_VOICES; ++v)
    for (int k = 29; k < 32; ++k) EXPECT_EQ(0, bytes[v * 32 + k]);
  for (size_t off : {size_t{411}, size_t{1526}, size_t{1527}, size_t{3013}, size_t{3045}, size_t{3061}, size_t{3067}})
    EXPECT_EQ(0, bytes[off]) << "gap at " << off;
}

TEST(EngineReset, PowerOnValues) {
  static j6_engine e;
  j6_reset(&e);
  const uint8_t upper[9] = {8, 8, 8, 8, 0, 0, 0, 0, 0};
  const uint8_t lower[9] = {0, 0, 8, 8, 0, 0, 0, 0, 0};
  const uint8_t pedal[9] = {8, 8, 8, 8, 8, 8, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(e.drawbar[0], upper, 9));
  EXPECT_EQ(0, std::memcmp(e.drawbar[1], lower, 9));
  EXPECT_EQ(0, std::memcmp(e.drawbar[2], pedal, 9));
  // The gains start at their targets, 256 times the table value for the bar's position, so nothing
  // glides after reset. k runs over the three banks in order: k = 13 is bank 1, bar 4.
  for (int k = 0; k < 27; ++k) EXPECT_EQ(pull_q8[e.drawbar[k / 9][k % 9]] * 256u, e.drawbar_gain[k]);
  EXPECT_EQ(0x2A8F7C63u, e.wheel_phase[0]);
  EXPECT_EQ(0xC8C6F61Cu, e.wheel_phase[1]);
  EXPECT_EQ(576549277u, e.wheel_inc[90]);
  EXPECT_EQ(612000u, e.horn_speed);
  EXPECT_EQ(573000u, e.drum_speed);
  EXPECT_EQ(0x7FFF, e.headroom_gain);
  EXPECT_EQ(1, e.tail_clean);
  EXPECT_EQ(0u, e.space_clear_pos);
  EXPECT_EQ(22, e.drive);
  EXPECT_EQ(60, e.reverb_damp);
}

// The rows cover wheels 0 to 90 without a hole, and the band falls as the wheel number, and so the
// pitch, rises.
TEST(EngineReset, SawBandsByWheelRange) {
  static j6_engine e;
  j6_reset(&e);
  struct { int first, last, band; } rows[] = {{0, 39, 7}, {40, 50, 6}, {51, 61, 5}, {62, 72, 4}, {73, 83, 3}, {84, 90, 2}};
  for (const auto& r : rows)
    for (int w = r.first; w <= r.last; ++w) EXPECT_EQ(r.band, e.saw_band[w]) << "wheel " << w;
}

// Bar 0 sounds an octave below the key, so note 48 gives wheel 48 - 12 - 24 = 12. Note 47 is
// lifted an octave to 23 instead of 11. At the top, note 115 on bar 2 would be wheel 91 and folds
// down to 79. Bars from 9 up return 0.
TEST(Tonewheel, DrawbarToWheelMapping) {
  struct { uint8_t note, bar, wheel; } cases[] = {
      {60, 0, 24}, {60, 1, 43}, {60, 2, 36}, {60, 8, 72}, {36, 0, 12}, {48, 0, 12}, {47, 0, 23},
      {127, 8, 79}, {0, 0, 0}, {23, 2, 11}, {60, 9, 0}, {115, 2, 79}, {60, 200, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.wheel, j6_tonewheel_index(c.note, c.bar)) << int(c.note) << "/" << int(c.bar);
}

TEST(Tonewheel, SafeUnblendedWheelIsPureSine) {
  static j6_engine e;
  j6_reset(&e);
  e.safe = 1;
  for (uint8_t w = 0; w < J6_WHEELS; w += 7) {
    // Gives each tested wheel its own phase, so that reading another wheel's phase would show up.
    e.wheel_phase[w] = 0x12345678u * (w + 1);
    EXPECT_EQ(j6_sine[e.wheel_phase[w] >> 21], wheel_sample(&e, w));
  }
}

TEST(Tonewheel, FullSawSkipsTheOrganPart) {
  static j6_engine e;
  j6_reset(&e);
  e.saw_blend = 0x7FFF;
  const uint8_t w = 30;
  const uint32_t p = e.wheel_phase[w];
  const int16_t* row = j6_saw_lut[e.saw_band[w]];
  // The top 9 bits of the phase pick one of 512 entries and the next 8 bits weigh in its
  // neighbour. The mask wraps entry 511 to 0, which keeps the cycle continuous.
  const int32_t s0 = row[p >> 23], s1 = row[((p >> 23) + 1) & 511];
  EXPECT_EQ(s0 + (((s1 - s0) * static_cast<int32_t>((p >> 15) & 255)) >> 8), wheel_sample(&e, w));
}

// The phase is brought up to date only when a wheel is read, by the clock ticks passed times its
// increment. A second read at the same clock must return the stored sample, or voices sharing a
// wheel would push its pitch up.
TEST(Tonewheel, SharedSampleCachesPerClockAndJumpsPhase) {
  static j6_engine e;
  j6_reset(&e);
  const uint8_t w = 17;
  const uint32_t p0 = e.wheel_phase[w];
  e.clock = 1000;
  const int32_t first = shared_wheel_sample(&e, w);
  EXPECT_EQ(p0 + 1000u * e.wheel_inc[w], e.wheel_phase[w]);
  EXPECT_EQ(first, shared_wheel_sample(&e, w));
  EXPECT_EQ(p0 + 1000u * e.wheel_inc[w], e.wheel_phase[w]) << "second call must not advance";

  // n single steps equal one jump of n
  uint32_t stepped = e.wheel_phase[w];
  // Both forms wrap modulo 2^32, so the repeated additions and the single multiplication agree
  // exactly despite many overflows.
  for (int i = 0; i < 12345; ++i) stepped += e.wheel_inc[w];
  e.clock += 12345;
  shared_wheel_sample(&e, w);
  EXPECT_EQ(stepped, e.wheel_phase[w]);
}

// Clock 0 is skipped because cleared stamps hold 0 and would otherwise pass for samples already
// taken.
TEST(Tonewheel, ClockWrapSkipsZeroAndClearsStamps) {
  static j6_engine e;
  static int16_t out[2 * 4];
  j6_reset(&e);
  e.clock = 0xFFFFFFFEu;
  for (uint32_t& s : e.wheel_stamp) s = 1;  // stale entries that would match clock 1
  j6_note_on(&e, 60, 0, 100);
  j6_render_stereo(&e, out, 1);  // clock -> 0xFFFFFFFF
  EXPECT_EQ(0xFFFFFFFFu, e.clock);
  const uint32_t synced = e.wheel_synced[36];
  j6_render_stereo(&e, out, 1);  // wraps to 1
  EXPECT_EQ(1u, e.clock);
  // the 8' wheel of note 60 was sampled afresh at clock 1, other stamps cleared
  EXPECT_EQ(1u, e.wheel_stamp[36]);
  EXPECT_EQ(0u, e.wheel_stamp[0]);
  // In unsigned arithmetic the move from 0xFFFFFFFF to 1 counts as 2, because the value 0 is
  // passed over.
  EXPECT_EQ(synced + 2u, e.wheel_synced[36]);
}

}  // namespace
