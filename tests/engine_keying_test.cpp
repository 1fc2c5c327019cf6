// Keying: voice choice and stealing, tags, drawbars, panic, percussion latch.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"

namespace {

// One engine is shared by the tests of this fixture and reset before each, so a test may write
// fields directly without affecting the next one.
class Keying : public ::testing::Test {
 protected:
  void SetUp() override { j6_reset(&e); }
  static j6_engine e;
};
j6_engine Keying::e;

// Each call has one bad argument and is otherwise valid, so each check is tried alone.
// first_difference returns the record size when no byte differs, which is why that size is the
// expected value.
TEST_F(Keying, RefusedNotesChangeNothing) {
  static j6_engine before;
  before = e;
  j6_note_on_tagged(&e, 60, 0, 0, 1);    // velocity 0
  j6_note_on_tagged(&e, 60, 3, 100, 1);  // manual 3
  j6_note_on_tagged(&e, 128, 0, 100, 1); // note 128
  EXPECT_EQ(sizeof e, first_difference(before, e));
}

TEST_F(Keying, NoteOnFillsVoice) {
  j6_note_on_tagged(&e, 60, 1, 90, 7);
  const j6_voice& v = e.voice[0];
  EXPECT_EQ(1, v.active);
  EXPECT_EQ(7u, v.tag);
  // The seed depends only on note and tag, and the unsigned arithmetic wraps modulo 2^32, so the
  // same key and tag reproduce the same seed.
  EXPECT_EQ(60u * 747796405u - 7u * 1403630843u - 1831433054u, v.click_seed);
  const uint8_t wheels[9] = {24, 43, 36, 48, 55, 60, 64, 67, 72};
  EXPECT_EQ(0, std::memcmp(wheels, v.wheel, 9));
  EXPECT_EQ(48, v.leak_wheel);
  EXPECT_EQ(0, e.held_upper) << "lower manual does not count";
  EXPECT_EQ(0, e.percussion_latched);
}

TEST_F(Keying, LeakWheelWrapsTopToBottom) {
  // The leak is the 8' wheel an octave up while one exists (up to wheel
  // 78 + 12 = 90, the top wheel), else the wheel 79 below.
  const struct { uint8_t note, wheel8, leak; } cases[] = {
      {60, 36, 48}, {102, 78, 90}, {103, 79, 0}, {115, 79, 0}, {114, 90, 11},
  };
  for (const auto& c : cases) {
    // Deactivates the previous note, so the next one lands in voice 0 again, where the checks
    // look.
    j6_panic(&e);
    j6_note_on(&e, c.note, 0, 100);
    EXPECT_EQ(c.wheel8, e.voice[0].wheel[2]) << "note " << int{c.note};
    EXPECT_EQ(c.leak, e.voice[0].leak_wheel) << "note " << int{c.note};
  }
}

// With twelve keys held and none released, the highest age decides. Voices 3 and 8 tie at 900 and
// index 8 loses its note, while voice 3 still has 40 + 3 = 43.
TEST_F(Keying, ThirteenthHeldNoteStealsOldestHighestIndexOnTie) {
  for (int i = 0; i < 12; ++i) j6_note_on(&e, static_cast<uint8_t>(40 + i), 1, 100);
  for (int i = 0; i < 12; ++i) e.voice[i].age = 500;
  e.voice[3].age = 900;
  e.voice[8].age = 900;
  j6_note_on(&e, 90, 1, 100);
  EXPECT_EQ(90, e.voice[8].note);
  EXPECT_EQ(43, e.voice[3].note);
}

// Notes 45 and 47 sit in voices 5 and 7. Both are released at level 3000, and here a tie goes to
// the lower index, the reverse of the rule for held voices.
TEST_F(Keying, QuietestReleasedVoiceIsTakenBeforeHeldOnes) {
  for (int i = 0; i < 12; ++i) j6_note_on(&e, static_cast<uint8_t>(40 + i), 1, 100);
  for (int i = 0; i < 12; ++i) e.voice[i].level = 0x7FFF;
  j6_note_off(&e, 45, 1);
  j6_note_off(&e, 47, 1);
  e.voice[5].level = 3000;
  e.voice[7].level = 3000;
  j6_note_on(&e, 90, 1, 100);
  EXPECT_EQ(90, e.voice[5].note) << "lowest level, lowest index on a tie";
}

// The twelve voices are all upper keys, so the count must go 12, 11, 12 whichever is taken.
// Without the uncounting it would reach 13 and never return to 0, and the percussion would stay
// latched.
TEST_F(Keying, StealingAHeldUpperKeyUncountsIt) {
  for (int i = 0; i < 12; ++i) j6_note_on(&e, static_cast<uint8_t>(40 + i), 0, 100);
  EXPECT_EQ(12, e.held_upper);
  e.voice[11].age = 100;
  j6_note_on(&e, 90, 0, 100);
  EXPECT_EQ(12, e.held_upper) << "one uncounted by the steal, one counted by the new key";
  EXPECT_EQ(1, e.percussion_latched);
}

// The tagged group spans three manuals, and its release goes by tag alone.
TEST_F(Keying, TagsReleaseGroupsAndUntaggedOffIgnoresTagged) {
  j6_note_on_tagged(&e, 60, 0, 100, 7);
  j6_note_on_tagged(&e, 64, 1, 100, 7);
  j6_note_on_tagged(&e, 67, 2, 100, 7);
  j6_note_on(&e, 72, 0, 100);
  // Key and manual match voice 0, but its tag is 7, so an untagged release must pass it by.
  j6_note_off(&e, 60, 0);
  EXPECT_EQ(0, e.voice[0].released);
  // Tag 0 marks an untagged note and is not a group; otherwise this call would release voice 3.
  j6_note_off_tagged(&e, 0);
  EXPECT_EQ(0, e.voice[3].released);
  j6_note_off_tagged(&e, 7);
  EXPECT_EQ(1, e.voice[0].released);
  EXPECT_EQ(1, e.voice[1].released);
  EXPECT_EQ(1, e.voice[2].released);
  EXPECT_EQ(0, e.voice[3].released);
}

// The envelope starts with the first upper key, ignores further ones, and is cleared when the last
// upper key goes up. The third harmonic lies 19 semitones above the key, so note 60 gives wheel 60
// + 19 - 24 = 55.
TEST_F(Keying, PercussionSingleTriggerAndRelease) {
  j6_note_on(&e, 60, 0, 100);
  EXPECT_EQ(1, e.percussion_latched);
  EXPECT_EQ(0x7FFFu, e.percussion_env);
  EXPECT_EQ(60 + 19 - 24, e.percussion_wheel);
  e.percussion_env = 20000;  // as if decaying
  j6_note_on(&e, 64, 0, 100);
  EXPECT_EQ(20000u, e.percussion_env) << "legato does not retrigger";
  // A lower key leaves the upper count at 2, so it cannot hold the latch once both upper keys are
  // up.
  j6_note_on(&e, 48, 1, 100);
  EXPECT_EQ(2, e.held_upper);
  j6_note_off(&e, 60, 0);
  EXPECT_EQ(1, e.percussion_latched);
  EXPECT_EQ(20000u, e.percussion_env);
  j6_note_off(&e, 64, 0);
  EXPECT_EQ(0, e.percussion_latched);
  EXPECT_EQ(0u, e.percussion_env);
}

// The stop depends on the upper count being 0 when a key is released, not on that key's manual.
// Pressing the lower key leaves the envelope alone; releasing it clears both fields.
TEST_F(Keying, LowerReleaseWithNoUpperHeldStopsPercussion) {
  e.percussion_env = 1234;
  e.percussion_latched = 1;
  j6_note_on(&e, 48, 1, 100);
  EXPECT_EQ(1234u, e.percussion_env);
  j6_note_off(&e, 48, 1);
  EXPECT_EQ(0u, e.percussion_env);
  EXPECT_EQ(0, e.percussion_latched);
}

TEST_F(Keying, PercussionWheelFolding) {
  // The second (12) or third (19) harmonic's note, folded into 24..114;
  // notes up to 23 go up an octave, so 23 is the last one lifted.
  const struct { uint8_t harmonic, note, wheel; } cases[] = {
      {3, 120, 79},  // 139 -> 127 -> 115 -> 103
      {2, 5, 5},     // 17 -> 29
      {2, 11, 11},   // 23 -> 35
      {2, 12, 0},    // 24 stays
      {3, 4, 11},    // 23 -> 35
      {3, 5, 0},     // 24 stays
      {2, 102, 90},  // 114 stays
      {2, 103, 79},  // 115 -> 103
  };
  for (const auto& c : cases) {
    // Brings the held count back to 0, so each note is a first upper key rather than a legato one.
    j6_panic(&e);
    e.percussion_harmonic = c.harmonic;
    j6_note_on(&e, c.note, 0, 100);
    EXPECT_EQ(c.wheel, e.percussion_wheel) << "note " << int{c.note} << " harmonic " << int{c.harmonic};
  }
}

// A bar value of 200 is stored as 8. Bank 3 and bar 9 are each one past the end; an unchecked bar
// 9 of bank 0 would land on bar 0 of bank 1, which is 0 after reset, so the comparison would
// notice it.
TEST_F(Keying, DrawbarClampsAndIgnoresBadBank) {
  j6_drawbar(&e, 0, 8, 200);
  EXPECT_EQ(8, e.drawbar[0][8]);
  static j6_engine before;
  before = e;
  j6_drawbar(&e, 3, 0, 8);
  j6_drawbar(&e, 0, 9, 8);
  EXPECT_EQ(sizeof e, first_difference(before, e));
  EXPECT_EQ(0u, e.drawbar_gain[8]) << "only the target moves";
}

// Fields that panic must change are first moved away from their expected results, so one that it
// skips fails the test. Nothing is rendered in between, so the wheel phase must match exactly.
TEST_F(Keying, PanicSilencesButKeepsSettingsAndPhases) {
  j6_note_on(&e, 60, 0, 100);
  e.output_guard_gain = 100;
  e.input_guard_gain = 200;
  e.input_guard_peak = 99999;
  e.out_fade = 0x7FFF;
  e.delay_line[5] = 77;
  e.horn_line[5] = 77;
  e.tail_clean = 0;
  const uint32_t phase = e.wheel_phase[10];
  j6_panic(&e);
  EXPECT_EQ(0, e.voice[0].active);
  EXPECT_EQ(60, e.voice[0].note) << "other voice fields keep their values";
  EXPECT_EQ(0, e.held_upper);
  EXPECT_EQ(0u, e.percussion_env);
  EXPECT_EQ(0, e.out_fade);
  EXPECT_EQ(0x7FFF, e.output_guard_gain);
  EXPECT_EQ(0x7FFF, e.input_guard_gain);
  EXPECT_EQ(0u, e.input_guard_peak);
  EXPECT_EQ(77, e.delay_line[5]) << "space lines are left alone";
  EXPECT_EQ(0, e.horn_line[5]) << "rotor lines are cleared";
  EXPECT_EQ(1, e.tail_clean);
  EXPECT_EQ(phase, e.wheel_phase[10]);
}

}  // namespace
