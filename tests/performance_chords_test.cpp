// Chord switch, attack, assignment, active chord, and chords played by keys.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "performance_rig.h"

namespace {

// Switches chords on for a rig and hands the same pointer back; the caller keeps ownership. The
// expected 1 means the call had a chord zone to use or a free zone to claim. With neither it
// answers 0, as the "enable with no free zone" case below shows.
perf_rig* chords_on(perf_rig* r) {
  EXPECT_EQ(j6_set_chord_enabled(&r->p, &r->e, 1), 1);
  return r;
}

TEST(PerformanceChords, ChordTableRows) {
  // every row starts on the played note and climbs; only row 13 has five tones
  for (int c = 0; c < J6_CHORDS; ++c) {
    // last starts at -1 so that the first interval, 0, passes the strictly rising check.
    int tones = 0, last = -1;
    for (int8_t i : chord_intervals[c]) {
      // A negative entry is an unused place in the row and counts as no tone.
      if (i < 0) continue;
      EXPECT_GT(i, last) << "chord " << c;
      last = i;
      ++tones;
    }
    EXPECT_EQ(chord_intervals[c][0], 0) << c;
    EXPECT_EQ(tones, c == 13 ? 5 : (c == 2 || c == 3 || c == 4 || c == 6 || c == 10 || c == 11 || c == 12) ? 4 : 3) << c;
  }
}

TEST(PerformanceChords, FreshRecordHasNoChordMode) {
  perf_rig r;
  // No chord zone has been claimed yet, so the getters answer 0 or -1 and the setters refuse,
  // although attack 10 and chord 3 are both within range.
  EXPECT_EQ(j6_chord_enabled(&r.p), 0);
  EXPECT_EQ(j6_active_chord(&r.p), -1);
  EXPECT_EQ(j6_active_chord_key(&r.p), -1);
  EXPECT_EQ(j6_chord_attack(&r.p), 0);
  EXPECT_EQ(j6_set_chord_attack(&r.p, 10), 0);
  EXPECT_EQ(j6_assign_chord_key(&r.p, 20, 3), 0);
  EXPECT_EQ(j6_chord_selector_key(&r.p, 20), 0);
  EXPECT_EQ(j6_chord_enabled(nullptr), 0);
  EXPECT_EQ(j6_chord_attack(nullptr), 0);
  EXPECT_EQ(j6_active_chord(nullptr), -1);
}

TEST(PerformanceChords, EnablingTurnsZoneTwoIntoTheChordZone) {
  perf_rig r;
  chords_on(&r);
  EXPECT_EQ(r.p.chord_switch, J6_CHORDS_ON);
  const j6_zone& z = r.p.zones[2];
  EXPECT_EQ(z.lo_key, 20);
  EXPECT_EQ(z.hi_key, 26);
  EXPECT_EQ(z.role, J6_ROLE_CHORD);
  EXPECT_EQ(z.attack, 0);
  for (int k = 0; k < J6_KEYS; ++k) EXPECT_EQ(j6_chord_selector_key(&r.p, static_cast<uint8_t>(k)), k >= 20) << k;
  EXPECT_EQ(j6_chord_selector_key(&r.p, 27), 0);
}

TEST(PerformanceChords, SwitchingOffPlaysChordKeysAsNotesAndBackOnReleases) {
  perf_rig r;
  chords_on(&r);
  ASSERT_EQ(j6_set_chord_attack(&r.p, 40), 1);
  ASSERT_EQ(j6_set_chord_enabled(&r.p, &r.e, 0), 1);
  EXPECT_EQ(j6_chord_enabled(&r.p), 0);
  // The getter reads 0 while chords are off, but the 40 stays in the zone and is read back at the
  // end of the test.
  EXPECT_EQ(j6_chord_attack(&r.p), 0);
  j6_performance_keys(&r.p, &r.e, key_bit(20));
  // With chords off, key 20 falls to zone 1, which plays on manual 2: 53 + 20 = note 73. The tag
  // is the key number plus one, so 21.
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{73, 2, 115, 21}}));

  ASSERT_EQ(j6_set_chord_enabled(&r.p, &r.e, 1), 1);
  // Key 20 turns from a note key into a chord key here, so its note must end. Left sounding, it
  // would belong to a key that now only selects chords.
  EXPECT_TRUE(held_notes(r.e).empty());
  EXPECT_EQ(r.p.held_mask, 0u);
  EXPECT_EQ(r.p.zones[2].lo_key, 20);
  EXPECT_EQ(r.p.zones[2].hi_key, 26);
  EXPECT_EQ(j6_chord_attack(&r.p), 40);
}

TEST(PerformanceChords, EnablingWhileOnReleasesNothing) {
  perf_rig r;
  chords_on(&r);
  // Key 0 sounds a chord chosen by key 20, so a needless release or a fresh press would show in
  // the byte comparison.
  j6_performance_keys(&r.p, &r.e, key_bit(0) | key_bit(20));
  const j6_engine engine_before = r.e;
  const j6_performance perf_before = r.p;
  EXPECT_EQ(j6_set_chord_enabled(&r.p, &r.e, 1), 1);
  EXPECT_TRUE(same_bytes(r.e, engine_before));
  EXPECT_TRUE(same_bytes(r.p, perf_before));
}

TEST(PerformanceChords, NeverSwitchedRecordWithChordZoneSwitchesOnWithoutRelease) {
  perf_rig r;
  // The fields are lo_key, hi_key, role, manual, octave, attack. A chord zone already exists, so
  // switching on must use it with its range and attack 9 instead of claiming free zone 2, and the
  // note of key 0 keeps sounding.
  r.p.zones[3] = {10, 12, J6_ROLE_CHORD, 0, 0, 9};
  j6_performance_keys(&r.p, &r.e, key_bit(0));
  EXPECT_EQ(j6_set_chord_enabled(&r.p, &r.e, 1), 1);
  EXPECT_EQ(held_notes(r.e).size(), 1u);
  EXPECT_EQ(r.p.chord_switch, J6_CHORDS_ON);
  EXPECT_EQ(r.p.zones[3].lo_key, 10);
  EXPECT_EQ(r.p.zones[3].attack, 9);
}

TEST(PerformanceChords, ZoneThreeIsClaimedWhenZoneTwoIsTaken) {
  perf_rig r;
  r.p.zones[2].role = J6_ROLE_NOTES;
  chords_on(&r);
  EXPECT_EQ(r.p.zones[2].role, J6_ROLE_NOTES);
  EXPECT_EQ(r.p.zones[3].role, J6_ROLE_CHORD);
  EXPECT_EQ(r.p.zones[3].lo_key, 20);  // was 0..0: a one-key range is replaced
  EXPECT_EQ(r.p.zones[3].hi_key, 26);
}

// A claimed free zone may carry any bytes (projects store them verbatim);
// the chord zone made from it must still cover keys and be capturable.
TEST(PerformanceChords, ClaimedZoneIsAlwaysAValidChordZone) {
  // Each row differs in what cannot be kept: a backwards range, keys past 26, manuals 9 and 7
  // above the top of 2, octaves 100 and -5 outside -4..4. The attack is reset in every case, even
  // the 77 that is within range.
  const j6_zone junk[] = {
      {26, 21, J6_ROLE_FREE, 0, 0, 77},  // backwards range
      {30, 40, J6_ROLE_FREE, 9, 100, 0},
      {3, 9, J6_ROLE_FREE, 7, -5, 0},
      {3, 9, J6_ROLE_FREE, 1, -4, 200},
  };
  for (const j6_zone& z : junk) {
    perf_rig r;
    r.p.zones[2] = z;
    chords_on(&r);
    const j6_zone& c = r.p.zones[2];
    EXPECT_EQ(c.role, J6_ROLE_CHORD);
    // Strictly less: a single-key range is not kept for a claimed zone either.
    EXPECT_LT(c.lo_key, c.hi_key);
    EXPECT_LE(c.hi_key, 26);
    EXPECT_LE(c.manual, 2);
    EXPECT_GE(c.octave, -4);
    EXPECT_LE(c.octave, 4);
    EXPECT_EQ(c.attack, 0);
    j6_project pr;
    // The range rules skip a free zone, so such bytes pass until the role becomes chord. From then
    // on they count, and a bad one would make every captured project invalid.
    j6_project_capture(&pr, &r.p, &r.e);
    EXPECT_EQ(j6_project_valid(&pr), 1) << "zone " << int(z.lo_key) << ".." << int(z.hi_key);
  }
  // a sound range, manual and octave are kept
  perf_rig r;
  r.p.zones[2] = {3, 9, J6_ROLE_FREE, 1, -4, 200};
  chords_on(&r);
  // Byte order is lo, hi, role, manual, octave, attack. Only the role changes to 1 and the attack
  // from 200 to 0; 0xFC is octave -4 as a signed byte.
  EXPECT_EQ(std::memcmp(&r.p.zones[2], "\x03\x09\x01\x01\xFC\x00", 6), 0);
}

TEST(PerformanceChords, AttackLimits) {
  perf_rig r;
  chords_on(&r);
  EXPECT_EQ(j6_set_chord_attack(&r.p, 100), 1);
  EXPECT_EQ(j6_chord_attack(&r.p), 100);
  EXPECT_EQ(j6_set_chord_attack(&r.p, 101), 0);
  EXPECT_EQ(j6_chord_attack(&r.p), 100);
  // the highest-numbered chord zone carries the attack
  r.p.zones[3] = {0, 1, J6_ROLE_CHORD, 0, 0, 7};
  EXPECT_EQ(j6_chord_attack(&r.p), 7);
  // The setter writes the same zone the getter reads, so zone 2 keeps its 100.
  EXPECT_EQ(j6_set_chord_attack(&r.p, 8), 1);
  EXPECT_EQ(r.p.zones[3].attack, 8);
  EXPECT_EQ(r.p.zones[2].attack, 100);
}

TEST(PerformanceChords, ActiveChordFollowsPressOrder) {
  perf_rig r;
  chords_on(&r);
  j6_performance_keys(&r.p, &r.e, key_bit(20));
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(22));
  // The key pressed last decides. Key 22 holds chord 2 by default, and releasing it hands the
  // choice back to key 20, which is still held.
  EXPECT_EQ(j6_active_chord_key(&r.p), 22);
  EXPECT_EQ(j6_active_chord(&r.p), 2);
  j6_performance_keys(&r.p, &r.e, key_bit(20));
  EXPECT_EQ(j6_active_chord_key(&r.p), 20);
  EXPECT_EQ(j6_active_chord(&r.p), 0);
  // pressed together: equal counters never happen, ascending keys get ascending orders
  j6_performance_keys(&r.p, &r.e, 0);
  j6_performance_keys(&r.p, &r.e, key_bit(21) | key_bit(25));
  EXPECT_EQ(j6_active_chord_key(&r.p), 25);
  // equal press orders (written directly): the higher key wins, and 0 still counts
  r.p.press_order[21] = r.p.press_order[25] = 0;
  EXPECT_EQ(j6_active_chord_key(&r.p), 25);
}

TEST(PerformanceChords, ChordIndexIsTakenModulo14) {
  perf_rig r;
  chords_on(&r);
  // Written directly because the assign call refuses 14 and above. 15 % 14 = 1, the minor triad
  // with intervals 0, 3, 7, so key 0 sounds 53, 56 and 60.
  r.p.chord_of_key[20] = 15;
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0));
  EXPECT_EQ(j6_active_chord(&r.p), 1);
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{53, 0, 115, 1}, {56, 0, 115, 1}, {60, 0, 115, 1}}));
}

TEST(PerformanceChords, AssignOnlyToChordKeys) {
  perf_rig r;
  chords_on(&r);
  EXPECT_EQ(j6_assign_chord_key(&r.p, 24, 13), 1);
  EXPECT_EQ(r.p.chord_of_key[24], 13);
  j6_performance_keys(&r.p, &r.e, key_bit(24) | key_bit(0));
  const auto before = held_notes(r.e);
  // The assign call is given no engine, so it can only change the table; the new chord is heard at
  // a later key press.
  EXPECT_EQ(j6_assign_chord_key(&r.p, 24, 0), 1);
  EXPECT_EQ(held_notes(r.e), before) << "sounding notes keep their chord";
}

// Every refusal answers 0 and leaves both records byte for byte as they were.
TEST(PerformanceChords, RefusalsChangeNothing) {
  // setup brings a fresh rig into the state the case needs, and call makes the one request that
  // must answer 0.
  struct refusal {
    const char* what;
    std::function<void(perf_rig*)> setup;
    std::function<int(perf_rig*)> call;
  };
  // One note key and one chord key are down in each state, so a refused call that released or
  // replayed keys would be noticed.
  const auto held = [](perf_rig* r) { j6_performance_keys(&r->p, &r->e, key_bit(0) | key_bit(20)); };
  const auto on_held = [&](perf_rig* r) {
    chords_on(r);
    j6_set_chord_attack(&r->p, 30);
    held(r);
  };
  // Chords go on first so that the chord zone exists. The refusal then comes from the switch being
  // off and not from a lack of a zone.
  const auto off_held = [&](perf_rig* r) {
    chords_on(r);
    j6_set_chord_enabled(&r->p, &r->e, 0);
    held(r);
  };
  const auto none_free = [&](perf_rig* r) {
    // With all zones used for notes there is neither a chord zone to use nor a free one to claim.
    for (j6_zone& z : r->p.zones) z.role = J6_ROLE_NOTES;
    held(r);
  };
  const refusal cases[] = {
      {"attack 101", on_held, [](perf_rig* r) { return j6_set_chord_attack(&r->p, 101); }},
      {"attack 255", on_held, [](perf_rig* r) { return j6_set_chord_attack(&r->p, 255); }},
      {"attack while off", off_held, [](perf_rig* r) { return j6_set_chord_attack(&r->p, 50); }},
      {"attack without chord zone", held, [](perf_rig* r) { return j6_set_chord_attack(&r->p, 50); }},
      {"attack null", held, [](perf_rig*) { return j6_set_chord_attack(nullptr, 50); }},
      {"assign key 27", on_held, [](perf_rig* r) { return j6_assign_chord_key(&r->p, 27, 1); }},
      {"assign chord 14", on_held, [](perf_rig* r) { return j6_assign_chord_key(&r->p, 21, 14); }},
      {"assign to note key", on_held, [](perf_rig* r) { return j6_assign_chord_key(&r->p, 5, 1); }},
      {"assign while off", off_held, [](perf_rig* r) { return j6_assign_chord_key(&r->p, 21, 1); }},
      {"assign without chord zone", held, [](perf_rig* r) { return j6_assign_chord_key(&r->p, 21, 1); }},
      {"assign null", held, [](perf_rig*) { return j6_assign_chord_key(nullptr, 21, 1); }},
      {"selector key 27", on_held, [](perf_rig* r) { return j6_chord_selector_key(&r->p, 27); }},
      {"selector while off", off_held, [](perf_rig* r) { return j6_chord_selector_key(&r->p, 21); }},
      {"enable with no free zone", none_free, [](perf_rig* r) { return j6_set_chord_enabled(&r->p, &r->e, 1); }},
      {"enable null engine", on_held, [](perf_rig* r) { return j6_set_chord_enabled(&r->p, nullptr, 0); }},
      {"enable null record", on_held, [](perf_rig* r) { return j6_set_chord_enabled(nullptr, &r->e, 0); }},
      {"octave delta 0", held, [](perf_rig* r) { return j6_shift_octave(&r->p, &r->e, 0, key_bit(1)); }},
      {"octave above 8",
       [&](perf_rig* r) {
         // 8 + 1 clamps back to 8. As the octave would not move, the call must refuse before it
         // releases or replays a key.
         r->p.octave = 8;
         held(r);
       },
       [](perf_rig* r) { return j6_shift_octave(&r->p, &r->e, 1, key_bit(1)); }},
      {"octave below 0",
       [&](perf_rig* r) {
         r->p.octave = 0;
         held(r);
       },
       [](perf_rig* r) { return j6_shift_octave(&r->p, &r->e, -128, key_bit(1)); }},
      {"octave null engine", held, [](perf_rig* r) { return j6_shift_octave(&r->p, nullptr, 1, 0); }},
      {"octave null record", held, [](perf_rig* r) { return j6_shift_octave(nullptr, &r->e, 1, 0); }},
  };
  for (const refusal& c : cases) {
    auto r = std::make_unique<perf_rig>();
    c.setup(r.get());
    // Taken after setup, so only what the call itself does can make a difference.
    const j6_engine engine_before = r->e;
    const j6_performance perf_before = r->p;
    EXPECT_EQ(c.call(r.get()), 0) << c.what;
    // first_diff gives the record size when all bytes agree, so a failure prints the offset of the
    // first changed byte.
    EXPECT_EQ(first_diff(r->e, engine_before), sizeof(j6_engine)) << c.what;
    EXPECT_EQ(first_diff(r->p, perf_before), sizeof(j6_performance)) << c.what;
  }
}

}  // namespace
