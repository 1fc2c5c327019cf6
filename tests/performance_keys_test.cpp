// Key masks into engine notes: single notes, chords, quantizing, the octave shift.
#include <gtest/gtest.h>

#include "performance_rig.h"

namespace {

TEST(PerformanceKeys, DefaultKeysPlayTheirNotes) {
  perf_rig r;
  j6_performance_keys(&r.p, &r.e, key_bit(0));
  // Key 0 gives note 53 and tag 1: the tag is the key number plus one.
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{53, 0, 115, 1}}));
  // A mask is the whole set of held keys, not a list of new ones, so leaving out bit 0 releases
  // key 0.
  j6_performance_keys(&r.p, &r.e, key_bit(26));
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{79, 2, 115, 27}}));
  EXPECT_EQ(r.p.keys[0].count, 0) << "a released key's slot is empty";
  EXPECT_EQ(r.p.keys[26].count, 1);
  EXPECT_EQ(r.p.held_mask, key_bit(26));
}

TEST(PerformanceKeys, SameMaskTwiceChangesNothing) {
  perf_rig r;
  j6_set_chord_enabled(&r.p, &r.e, 1);
  j6_set_chord_attack(&r.p, 60);
  // Two note keys and a chord key, with an attack set, so the repeat is checked against sounding
  // notes, press orders and strum state alike.
  const uint32_t mask = key_bit(0) | key_bit(4) | key_bit(21);
  j6_performance_keys(&r.p, &r.e, mask);
  const j6_engine engine_before = r.e;
  const j6_performance perf_before = r.p;
  j6_performance_keys(&r.p, &r.e, mask);
  EXPECT_EQ(first_diff(r.e, engine_before), sizeof(j6_engine));
  EXPECT_EQ(first_diff(r.p, perf_before), sizeof(j6_performance));
}

TEST(PerformanceKeys, HighMaskBitsAreIgnored) {
  perf_rig a, b;
  // 0xF8000000 sets bits 27 to 31, all above key 26. They must not reach held_mask, or the two
  // records would differ.
  j6_performance_keys(&a.p, &a.e, 0xF8000000u | key_bit(3));
  j6_performance_keys(&b.p, &b.e, key_bit(3));
  EXPECT_EQ(a.p.held_mask, key_bit(3));
  EXPECT_TRUE(same_bytes(a.e, b.e));
  EXPECT_TRUE(same_bytes(a.p, b.p));
}

TEST(PerformanceKeys, ChordWithoutAttackStartsAllTonesAtOnce) {
  perf_rig r;
  j6_set_chord_enabled(&r.p, &r.e, 1);
  j6_performance_keys(&r.p, &r.e, key_bit(20));
  EXPECT_TRUE(held_notes(r.e).empty()) << "chord keys make no sound";
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0));
  // Chord 0 adds 0, 4 and 7 to note 53. All three notes carry the tag of key 0, which is what lets
  // one note-off stop them together.
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{53, 0, 115, 1}, {57, 0, 115, 1}, {60, 0, 115, 1}}));
  EXPECT_EQ(r.p.strum_mask, 0u);
  // one tagged note-off stops the whole chord of the key
  j6_performance_keys(&r.p, &r.e, key_bit(20));
  EXPECT_TRUE(held_notes(r.e).empty());
}

TEST(PerformanceKeys, ChordKeyAndNoteKeyInOneCall) {
  perf_rig r;
  j6_set_chord_enabled(&r.p, &r.e, 1);
  // Bit 2 is lower than bit 23, yet the chord must already apply to key 2. Chord keys therefore
  // have to be taken in before note keys within a call.
  j6_performance_keys(&r.p, &r.e, key_bit(23) | key_bit(2));  // chord 3, minor seventh on 55
  EXPECT_EQ(held_notes(r.e),
            (std::vector<held_note>{{55, 0, 115, 3}, {58, 0, 115, 3}, {62, 0, 115, 3}, {65, 0, 115, 3}}));
}

TEST(PerformanceKeys, ChordTonesAboveTheKeyboardAreDropped) {
  perf_rig r;
  j6_set_chord_enabled(&r.p, &r.e, 1);
  ASSERT_EQ(j6_assign_chord_key(&r.p, 20, 13), 1);
  r.p.octave = 8;  // key 19 maps to 120
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(19));
  // 53 + 19 is 72, and four octaves above the default octave 4 make 120. Of the five tones only
  // 120, 124 and 127 fit under the limit of 127, and count holds the three that started.
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{120, 0, 115, 20}, {124, 0, 115, 20}, {127, 0, 115, 20}}));
  EXPECT_EQ(r.p.keys[19].count, 3);
}

TEST(PerformanceKeys, QuantizeMovesTheRootNoteNotTheChordTones) {
  perf_rig r;
  r.p.scale = 1;
  r.p.quantize = 1;
  j6_set_chord_enabled(&r.p, &r.e, 1);
  j6_performance_keys(&r.p, &r.e, key_bit(21) | key_bit(1));  // minor triad on 54 -> 53
  // The root moves from 54 to 53 first, then 0, 3 and 7 are added without further quantizing. The
  // tag stays 2 because it names the key, not the note.
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{53, 0, 115, 2}, {56, 0, 115, 2}, {60, 0, 115, 2}}));
}

TEST(PerformanceKeys, SilentManualLeavesTheSlotEmpty) {
  perf_rig r;
  // Manuals run from 0 to 2, so 3 makes zone 0 silent. Key 4 still counts as held, since held_mask
  // follows the keys and not the sound.
  r.p.zones[0].manual = 3;
  j6_performance_keys(&r.p, &r.e, key_bit(4) | key_bit(22));
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{75, 2, 115, 23}}));
  EXPECT_EQ(r.p.keys[4].count, 0);
  EXPECT_EQ(r.p.held_mask, key_bit(4) | key_bit(22));
}

TEST(PerformanceKeys, KeysWithoutZonePlayNothing) {
  perf_rig r;
  // Zone 0 now ends at key 9 and zone 1 starts at 20, which leaves key 12 uncovered.
  r.p.zones[0] = {0, 9, J6_ROLE_NOTES, 0, 0, 0};
  j6_performance_keys(&r.p, &r.e, key_bit(12));
  EXPECT_TRUE(held_notes(r.e).empty());
  EXPECT_EQ(r.p.keys[12].count, 0);
}

TEST(PerformanceKeys, ShiftOctaveReplaysHeldKeys) {
  perf_rig r;
  j6_set_chord_enabled(&r.p, &r.e, 1);
  j6_performance_keys(&r.p, &r.e, key_bit(20));
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0));
  EXPECT_EQ(j6_shift_octave(&r.p, &r.e, -2, key_bit(20) | key_bit(0)), 1);
  EXPECT_EQ(r.p.octave, 2);
  // Octave 4 - 2 = 2 lowers each note by 24, so 53, 57, 60 become 29, 33, 36.
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{29, 0, 115, 1}, {33, 0, 115, 1}, {36, 0, 115, 1}}));
  EXPECT_EQ(r.p.press_order[20], 1u) << "chord keys pressed afresh after the release";
  // The counter starts again from 0 at the release, and only the chord key takes a number from it.
  EXPECT_EQ(r.p.press_counter, 1u);
  // clamped at the top, then refused when already there
  EXPECT_EQ(j6_shift_octave(&r.p, &r.e, 100, key_bit(0)), 1);
  EXPECT_EQ(r.p.octave, 8);
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{101, 0, 115, 1}}));
  EXPECT_EQ(j6_shift_octave(&r.p, &r.e, 1, key_bit(0)), 0);
}

TEST(PerformanceKeys, ShiftOctaveReleasesKeysNotInTheNewMask) {
  perf_rig r;
  j6_performance_keys(&r.p, &r.e, key_bit(0) | key_bit(1));
  EXPECT_EQ(j6_shift_octave(&r.p, &r.e, 1, key_bit(1)), 1);
  // Only key 1 is replayed, one octave up: 54 + 12 = 66.
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{66, 0, 115, 2}}));
  EXPECT_EQ(r.p.held_mask, key_bit(1));
}

}  // namespace
