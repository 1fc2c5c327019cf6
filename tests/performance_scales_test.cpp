// Scales, quantizing, zone lookup, key-to-note mapping and the key filters.
#include <gtest/gtest.h>

#include "performance_rig.h"

namespace {

// The masks as published, written independently of the pitch-class lists
// the firmware derives them from.
constexpr uint16_t published_masks[J6_SCALES] = {
    0xFFF, 0xAB5, 0x5AD, 0xAD5, 0x6AD, 0x5AB, 0x6B5, 0x56B, 0x9AD, 0xAAD, 0x9B5, 0x9B3,
    0x5B3, 0x6D5, 0x55B, 0x56D, 0x6AB, 0xB55, 0x5B5, 0x575, 0x295, 0x4A9, 0x29D, 0x4E9,
    0x555, 0x6DB, 0xB6D, 0x999, 0xEB5, 0xBB5, 0x6BD, 0xDAD, 0x9CD, 0x9AB, 0xAAB, 0x973,
    0x6CD, 0xD53, 0x18D, 0x4A3, 0x463, 0x2A5, 0x4A5, 0x18B, 0x655, 0x4FD, 0x57B, 0xAD9,
};

TEST(PerformanceScales, MasksEqualThePublishedValues) {
  for (int s = 0; s < J6_SCALES; ++s) EXPECT_EQ(scale_masks[s], published_masks[s]) << "scale " << s;
}

TEST(PerformanceScales, NoteAllowedFollowsRootAndScaleModulo) {
  perf_rig r;
  r.p.scale = 1;  // major
  for (int root = 0; root < 12; ++root) {
    r.p.root = static_cast<uint8_t>(root);
    for (int n = 0; n < 256; ++n) {
      const int pc = (n - root + 120) % 12;
      EXPECT_EQ(j6_note_allowed(&r.p, static_cast<uint8_t>(n)), (0xAB5 >> pc) & 1) << "root " << root << " note " << n;
    }
  }
}

// A scale of 49 acts as 1 and a root of 14 as 2, in every function.
TEST(PerformanceScales, ScaleAndRootAreTakenModulo) {
  perf_rig a, b;
  a.p.scale = 1;
  a.p.root = 2;
  b.p.scale = 49;
  b.p.root = 14;
  a.p.quantize = b.p.quantize = 1;
  for (int n = 0; n < 256; ++n) {
    const auto u = static_cast<uint8_t>(n);
    EXPECT_EQ(j6_note_allowed(&a.p, u), j6_note_allowed(&b.p, u));
    EXPECT_EQ(j6_quantize_note(&a.p, u), j6_quantize_note(&b.p, u));
    EXPECT_EQ(j6_key_allowed(&a.p, u), j6_key_allowed(&b.p, u));
    EXPECT_EQ(j6_guide_key_allowed(&a.p, u), j6_guide_key_allowed(&b.p, u));
  }
}

struct quantize_case {
  uint8_t root, scale, quantize, note, want;
};

TEST(PerformanceScales, QuantizeMovesToTheNearestScaleNoteLowerFirst) {
  const quantize_case cases[] = {
      {0, 1, 1, 61, 60},    // 60 and 62 both in C major: the lower wins
      {0, 1, 1, 66, 65},
      {0, 1, 1, 60, 60},    // already in the scale
      {0, 1, 0, 61, 61},    // quantize off
      {0, 20, 0, 66, 66},
      {1, 20, 1, 0, 1},     // nothing below 0: the search only goes up
      {0, 1, 1, 1, 0},      // note 0 itself is one down, and the lower wins
      {6, 20, 1, 127, 126},
      {1, 20, 1, 127, 125}, // nothing above 127: two steps down
      {0, 20, 1, 66, 67},   // pentatonic 0 2 4 7 9: 67 is one up, 64 two down
      {0, 20, 1, 65, 64},   // 64 one down beats 67 two up
      {0, 38, 1, 71, 72},   // 0 2 3 7 8: 72 is one up, 68 three down
  };
  for (const quantize_case& c : cases) {
    perf_rig r;
    r.p.root = c.root;
    r.p.scale = c.scale;
    r.p.quantize = c.quantize;
    EXPECT_EQ(j6_quantize_note(&r.p, c.note), c.want) << "root " << int(c.root) << " scale " << int(c.scale)
                                                      << " note " << int(c.note);
  }
}

TEST(PerformanceScales, QuantizeIsIdentityWhenOff) {
  perf_rig r;
  for (int s = 0; s < J6_SCALES; ++s) {
    r.p.scale = static_cast<uint8_t>(s);
    for (int n = 0; n < 256; ++n) EXPECT_EQ(j6_quantize_note(&r.p, static_cast<uint8_t>(n)), n);
  }
}

TEST(PerformanceScales, QuantizedNotesAreAlwaysInTheScale) {
  perf_rig r;
  r.p.quantize = 1;
  for (int s = 0; s < J6_SCALES; ++s)
    for (int root = 0; root < 12; ++root) {
      r.p.scale = static_cast<uint8_t>(s);
      r.p.root = static_cast<uint8_t>(root);
      for (int n = 0; n < 128; ++n) {
        const uint8_t q = j6_quantize_note(&r.p, static_cast<uint8_t>(n));
        ASSERT_LE(q, 127);
        ASSERT_TRUE(j6_note_allowed(&r.p, q)) << "scale " << s << " root " << root << " note " << n;
        ASSERT_LE(std::abs(q - n), 6) << "every scale has a tone within a tritone";
      }
    }
}

TEST(PerformanceKeyFilters, AfterInitEveryKeyIsAllowed) {
  perf_rig r;
  for (int k = 0; k < 256; ++k) EXPECT_EQ(j6_key_allowed(&r.p, static_cast<uint8_t>(k)), k < J6_KEYS ? 1 : 0) << k;
  for (int k = 0; k < 256; ++k)
    EXPECT_EQ(j6_guide_key_allowed(&r.p, static_cast<uint8_t>(k)), k < J6_KEYS ? 1 : 0) << k;
}

// Octave 8 with a zone offset of +4 clamps every key to note 127, which is
// in C major; the guide keys keep their fixed mapping key + 53.
TEST(PerformanceKeyFilters, KeyFilterFollowsTheZoneGuideFilterDoesNot) {
  perf_rig r;
  r.p.scale = 1;
  const int guide_before = j6_guide_key_allowed(&r.p, 1);  // note 54, F sharp
  EXPECT_EQ(guide_before, 0);
  EXPECT_EQ(j6_key_allowed(&r.p, 1), 0);
  r.p.octave = 8;
  r.p.zones[0].octave = 4;
  r.p.zones[0].manual = 3;  // not consulted
  EXPECT_EQ(j6_key_allowed(&r.p, 1), 1);
  EXPECT_EQ(j6_guide_key_allowed(&r.p, 1), guide_before);
  r.p.zones[0] = {};  // no zone covers key 1 any more: zone 0 is now 0..0
  EXPECT_EQ(j6_guide_key_allowed(&r.p, 1), guide_before);
  EXPECT_EQ(j6_key_allowed(&r.p, 1), 0);
}

TEST(PerformanceKeyFilters, ChordZoneKeysFallThroughWhileChordsAreOff) {
  perf_rig r;
  r.p.zones[0] = {0, 10, J6_ROLE_NOTES, 0, 0, 0};
  r.p.zones[1] = {0, 0, J6_ROLE_FREE, 0, 0, 0};
  r.p.zones[3] = {20, 26, J6_ROLE_CHORD, 0, 0, 0};
  r.p.chord_switch = J6_CHORDS_ON;
  EXPECT_EQ(j6_key_allowed(&r.p, 22), 1);
  r.p.chord_switch = J6_CHORDS_OFF;
  EXPECT_EQ(j6_key_allowed(&r.p, 22), 0);
  r.p.zones[0].hi_key = 26;  // now a note zone lies below
  r.p.scale = 1;
  EXPECT_EQ(j6_key_allowed(&r.p, 22), j6_note_allowed(&r.p, 22 + 53));
}

struct mapping_case {
  uint8_t octave;
  int8_t zone_octave;
  uint8_t key, note;
};

// The mapped note is what the engine is asked to play.
TEST(PerformanceZones, MappedNoteShiftsByOctaveAndClamps) {
  const mapping_case cases[] = {
      {4, 0, 0, 53}, {4, 0, 19, 72}, {8, 4, 19, 127}, {0, -4, 0, 0}, {0, -4, 19, 0},
      {5, -1, 7, 60}, {0, 0, 19, 24}, {8, 0, 19, 120}, {8, 2, 0, 125}, {8, 3, 0, 127},
  };
  for (const mapping_case& c : cases) {
    perf_rig r;
    r.p.octave = c.octave;
    r.p.zones[0].octave = c.zone_octave;
    j6_performance_keys(&r.p, &r.e, key_bit(c.key));
    const auto held = held_notes(r.e);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0], (held_note{c.note, 0, 115, c.key + 1u}))
        << "octave " << int(c.octave) << " zone " << int(c.zone_octave) << " key " << int(c.key);
  }
}

TEST(PerformanceZones, DefaultZonesPlayUpperAndPedal) {
  perf_rig r;
  j6_performance_keys(&r.p, &r.e, key_bit(0) | key_bit(19) | key_bit(20) | key_bit(26));
  const std::vector<held_note> want = {{53, 0, 115, 1}, {72, 0, 115, 20}, {73, 2, 115, 21}, {79, 2, 115, 27}};
  EXPECT_EQ(held_notes(r.e), want);
}

// A zone with lo_key > hi_key covers nothing, so it shadows nothing.
TEST(PerformanceZones, EmptyRangeShadowsNothing) {
  perf_rig r;
  r.p.zones[3] = {26, 0, J6_ROLE_NOTES, 1, 2, 0};
  j6_performance_keys(&r.p, &r.e, key_bit(5) | key_bit(26));
  const std::vector<held_note> want = {{58, 0, 115, 6}, {79, 2, 115, 27}};
  EXPECT_EQ(held_notes(r.e), want);
}

TEST(PerformanceZones, RolesAboveChordAreFree) {
  perf_rig r;
  r.p.zones[3] = {0, 26, 2, 1, 0, 0};  // role 2: takes part in nothing
  j6_performance_keys(&r.p, &r.e, key_bit(0));
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{53, 0, 115, 1}}));
}

TEST(PerformanceRelease, ReleaseAllStopsEveryKeyTagAndNothingElse) {
  perf_rig r;
  j6_note_on_tagged(&r.e, 40, 1, 100, 0);
  j6_note_on_tagged(&r.e, 41, 1, 100, 28);  // not a performance tag
  ASSERT_EQ(j6_set_chord_enabled(&r.p, &r.e, 1), 1);
  ASSERT_EQ(j6_set_chord_attack(&r.p, 100), 1);
  j6_performance_keys(&r.p, &r.e, key_bit(0) | key_bit(3) | key_bit(21));
  ASSERT_NE(r.p.strum_mask, 0u);
  r.p.now = 12345;
  r.p.rng = 777;
  const j6_performance before = r.p;

  j6_release_all(&r.p, &r.e);
  EXPECT_EQ(held_notes(r.e), (std::vector<held_note>{{40, 1, 100, 0}, {41, 1, 100, 28}}));
  for (int k = 0; k < J6_KEYS; ++k) {
    EXPECT_EQ(r.p.keys[k].count, 0) << k;
    for (uint8_t pending : r.p.keys[k].pending) EXPECT_EQ(pending, 0) << k;
    EXPECT_EQ(r.p.press_order[k], 0u) << k;
  }
  EXPECT_EQ(r.p.held_mask, 0u);
  EXPECT_EQ(r.p.press_counter, 0u);
  EXPECT_EQ(r.p.strum_mask, 0u);
  EXPECT_EQ(r.p.now, 12345u);
  EXPECT_EQ(r.p.rng, 777u);
  EXPECT_EQ(std::memcmp(r.p.zones, before.zones, sizeof r.p.zones), 0);
  EXPECT_EQ(r.p.octave, before.octave);
  EXPECT_EQ(r.p.chord_switch, before.chord_switch);
}

TEST(PerformanceRecord, InitDefaults) {
  j6_performance p;
  std::memset(&p, 0xA5, sizeof p);
  j6_performance_init(&p);
  const j6_zone zones[J6_ZONES] = {{0, 26, 0, 0, 0, 0}, {20, 26, 0, 2, 0, 0}, {20, 26, 255, 0, 0, 0}, {0, 0, 255, 0, 0, 0}};
  EXPECT_EQ(std::memcmp(p.zones, zones, sizeof zones), 0);
  for (int k = 0; k < J6_KEYS; ++k) EXPECT_EQ(p.chord_of_key[k], k >= 20 ? k - 20 : 0) << k;
  EXPECT_EQ(p.octave, 4);
  EXPECT_EQ(p.rng, 0x91C73E5Du);
  EXPECT_EQ(p.root | p.scale | p.quantize | p.extra_flag | p.extra_mode | p.chord_switch, 0);
  EXPECT_EQ(p.held_mask | p.now | p.strum_mask | p.press_counter, 0u);
}

}  // namespace
