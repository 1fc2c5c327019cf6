// The project record: default capture, the validation rules, apply, and the
// rule that a refused record changes nothing, probed by exhaustive
// single-byte and single-bit mutations and by random records.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "performance_project_oracle.h"
#include "performance_rig.h"

namespace {

// Expected bytes 0 to 119 of a capture from fresh records, without the checksum that follows. The
// rows are header, drawbars (8..34), four zones of six bytes (35..58), chord per key (59..85),
// performance settings (86..89), engine settings (90..115), then octave, extra_mode, chord switch
// and osc_mode. The 2 at offset 118 is the "on" that a never-switched record is stored as.
constexpr uint8_t default_capture[120] = {
    'J', 'J', 'P', '6', 6, 0, 0, 0,
    8, 8, 8, 8, 0, 0, 0, 0, 0,   0, 0, 8, 8, 0, 0, 0, 0, 0,   8, 8, 8, 8, 8, 8, 0, 0, 0,
    0, 26, 0, 0, 0, 0,   20, 26, 0, 2, 0, 0,   20, 26, 255, 0, 0, 0,   0, 0, 255, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6,
    0, 0, 0, 0,
    1, 1, 22, 0, 5, 1, 3, 0, 58, 75, 60, 0, 45, 62, 65, 100, 100, 100, 0, 45, 30, 40, 0, 0, 50, 60,
    4, 0, 2, 0,
};

// A view of the record itself, not a copy: writing through it edits the record and leaves its
// checksum stale.
uint8_t* bytes(j6_project* pr) { return reinterpret_cast<uint8_t*>(pr); }

// Needed after each edit below offset 120 that is meant to reach the other rules; without it the
// checksum alone gets the record refused.
void reseal(j6_project* pr) { oracle_reseal(bytes(pr)); }

// An engine and performance record that have been played: keys held,
// strums waiting, settings away from their defaults.
struct played_rig : perf_rig {
  // Chords and attack are set before the keys go down, so keys 2 and 9 start strummed chords
  // chosen by key 21.
  played_rig() {
    j6_set_chord_enabled(&p, &e, 1);
    j6_set_chord_attack(&p, 80);
    p.scale = 5;
    p.root = 3;
    e.drive = 70;
    e.osc_mode = 1;
    e.safe = 1;
    // Neither safe nor rock_mix has a place in the project record. These values let the apply test
    // see that they survive.
    e.rock_mix = 0x1234;
    j6_drawbar(&e, 1, 4, 6);
    j6_performance_keys(&p, &e, key_bit(21) | key_bit(2) | key_bit(9));
    std::vector<int16_t> pcm(2 * 300);
    // Rendering 300 stereo frames moves the clocks and wheel phases on, while the attack of 80
    // keeps some tones waiting.
    j6_performance_render(&p, &e, pcm.data(), 300);
  }
};

TEST(PerformanceProject, DefaultCapture) {
  perf_rig r;
  j6_project pr;
  // Filled with a pattern first, so that a byte the capture fails to write shows up in the
  // comparison.
  std::memset(&pr, 0xEE, sizeof pr);
  j6_project_capture(&pr, &r.p, &r.e);
  for (int i = 0; i < 120; ++i) EXPECT_EQ(bytes(&pr)[i], default_capture[i]) << "offset " << i;
  EXPECT_EQ(j6_project_checksum(&pr), 0x9D0EC607u);
  // The same number comes from the separate hash over the expected table, so the firmware's
  // checksum is not judged by itself.
  EXPECT_EQ(oracle_fnv1a32(default_capture, 120), 0x9D0EC607u);
  EXPECT_EQ(std::memcmp(bytes(&pr) + 120, "\x07\xC6\x0E\x9D", 4), 0) << "checksum little-endian";
  EXPECT_EQ(j6_project_valid(&pr), 1);
  EXPECT_EQ(j6_project_valid(nullptr), 0);
}

TEST(PerformanceProject, CaptureChangesNeitherRecord) {
  played_rig r;
  const j6_engine engine_before = r.e;
  const j6_performance perf_before = r.p;
  j6_project pr;
  j6_project_capture(&pr, &r.p, &r.e);
  EXPECT_TRUE(same_bytes(r.e, engine_before));
  EXPECT_TRUE(same_bytes(r.p, perf_before));
}

// A missing record is refused like an invalid one, before anything is touched.
TEST(PerformanceProject, MissingRecordsAreRefused) {
  played_rig r;
  j6_project pr;
  j6_project_capture(&pr, &r.p, &r.e);
  const j6_engine engine_before = r.e;
  const j6_performance perf_before = r.p;
  // pr is valid here, so only the null pointer can be the reason for each refusal.
  EXPECT_EQ(j6_project_apply(&pr, nullptr, &r.e), 0);
  EXPECT_EQ(j6_project_apply(&pr, &r.p, nullptr), 0);
  EXPECT_EQ(j6_project_apply(nullptr, &r.p, &r.e), 0);
  EXPECT_TRUE(same_bytes(r.e, engine_before));
  EXPECT_TRUE(same_bytes(r.p, perf_before));
  const j6_project pr_before = pr;
  // Capture has no result to test. A missing source must leave the target as it was, not half
  // filled.
  j6_project_capture(&pr, nullptr, &r.e);
  j6_project_capture(&pr, &r.p, nullptr);
  j6_project_capture(nullptr, &r.p, &r.e);
  EXPECT_TRUE(same_bytes(pr, pr_before));
}

// One byte to put into an otherwise valid default capture, and the verdict expected after
// resealing.
struct rule_case {
  int offset;
  uint8_t value;
  bool valid;
};

TEST(PerformanceProject, RangeRules) {
  // Zone bytes are at 35 + 6 * zone + field, with the fields lo, hi, role, manual, octave, attack.
  // 0xFC is octave -4 and passes, 0xFB is -5 and does not. Zone 3 is free by default, so 200 and
  // 255 pass there. A low key of 26 in zone 1 leaves the one-key range 26..26, which is valid,
  // while 27 lies above the high key.
  const rule_case cases[] = {
      {35 + 6 * 1 + 4, 0xFC, true},  {35 + 6 * 1 + 4, 0xFB, false}, {35 + 6 * 1 + 4, 4, true},
      {35 + 6 * 1 + 4, 5, false},    {35 + 6 * 3 + 0, 200, true},   {35 + 6 * 3 + 5, 255, true},
      {35 + 6 * 1 + 2, 2, false},    {35 + 6 * 1 + 2, 1, true},     {35 + 6 * 0 + 0, 27, false},
      {35 + 6 * 0 + 1, 27, false},   {35 + 6 * 1 + 0, 26, true},    {35 + 6 * 1 + 3, 3, false},
      {96, 1, false},                {96, 2, true},                 {105, 0, true},
      {106, 150, true},              {107, 49, false},              {105, 151, false},
      {118, 0, true},                {118, 3, false},               {119, 1, true},
      {119, 2, false},               {86, 11, true},                {86, 12, false},
      {87, 47, true},                {87, 48, false},               {110, 90, true},
      {110, 91, false},              {112, 4, true},                {112, 5, false},
      {116, 8, true},                {116, 9, false},               {59, 13, true},
      {59, 14, false},               {8, 8, true},                  {34, 9, false},
      {97, 6, true},                 {97, 7, false},
  };
  for (const rule_case& c : cases) {
    perf_rig r;
    j6_project pr;
    j6_project_capture(&pr, &r.p, &r.e);
    bytes(&pr)[c.offset] = c.value;
    reseal(&pr);
    EXPECT_EQ(j6_project_valid(&pr), c.valid ? 1 : 0) << "offset " << c.offset << " value " << int(c.value);
    EXPECT_EQ(oracle_valid(bytes(&pr)), c.valid) << "oracle: offset " << c.offset << " value " << int(c.value);
  }
}

TEST(PerformanceProject, OtherVersionsAreRefused) {
  perf_rig r;
  j6_project pr;
  j6_project_capture(&pr, &r.p, &r.e);
  // Each version is resealed, so the checksum agrees and the version alone causes the refusal.
  // Newer numbers are turned away just like older ones.
  for (uint8_t v : {0, 5, 7, 255}) {
    bytes(&pr)[4] = v;
    reseal(&pr);
    EXPECT_EQ(j6_project_valid(&pr), 0) << int(v);
  }
  bytes(&pr)[4] = 6;
  bytes(&pr)[7] = 1;  // 0x01000006
  reseal(&pr);
  EXPECT_EQ(j6_project_valid(&pr), 0);
}

TEST(PerformanceProject, SawModeSurvivesCaptureAndApply) {
  perf_rig a, b;
  // Set on the source only; the target rig starts at 0, so the 1 found there must have come
  // through the record.
  a.e.osc_mode = 1;
  j6_project pr;
  j6_project_capture(&pr, &a.p, &a.e);
  EXPECT_EQ(pr.osc_mode, 1);
  EXPECT_EQ(j6_project_valid(&pr), 1);
  EXPECT_EQ(j6_project_apply(&pr, &b.p, &b.e), 1);
  EXPECT_EQ(b.e.osc_mode, 1);
}

TEST(PerformanceProject, ChordSwitchIsStoredAsOffOrOnAndAppliedAsIs) {
  perf_rig r;
  j6_project pr;
  j6_project_capture(&pr, &r.p, &r.e);
  EXPECT_EQ(pr.chord_switch, J6_CHORDS_ON) << "never switched is stored as on";
  j6_set_chord_enabled(&r.p, &r.e, 0);
  j6_project_capture(&pr, &r.p, &r.e);
  EXPECT_EQ(pr.chord_switch, J6_CHORDS_OFF);
  // Capture never writes 0, but the rules allow it, and apply must store it as it is and not turn
  // it into on or off.
  pr.chord_switch = 0;
  reseal(&pr);
  EXPECT_EQ(j6_project_apply(&pr, &r.p, &r.e), 1);
  EXPECT_EQ(r.p.chord_switch, 0);
}

TEST(PerformanceProject, ApplySilencesHeldKeysAndKeepsUnstoredState) {
  played_rig r;
  // Both preconditions matter: without sounding notes and waiting strums the checks for silence
  // below would pass for nothing.
  ASSERT_FALSE(held_notes(r.e).empty());
  ASSERT_NE(r.p.strum_mask, 0u);
  const uint32_t now = r.p.now, rng = r.p.rng, clock = r.e.clock;
  uint32_t phases[J6_WHEELS];
  std::memcpy(phases, r.e.wheel_phase, sizeof phases);
  const j6_engine engine_before = r.e;

  perf_rig fresh;
  j6_project pr;
  j6_project_capture(&pr, &fresh.p, &fresh.e);
  ASSERT_EQ(j6_project_apply(&pr, &r.p, &r.e), 1);
  // Tests active, not released: the voices have to be gone at once, without fading out under the
  // new settings.
  for (const j6_voice& v : r.e.voice) EXPECT_EQ(v.active, 0);
  for (const j6_key_slot& s : r.p.keys) EXPECT_EQ(s.count, 0);
  // The OR is zero only if all three are zero.
  EXPECT_EQ(r.p.held_mask | r.p.strum_mask | r.p.press_counter, 0u);
  EXPECT_EQ(r.p.now, now);
  EXPECT_EQ(r.p.rng, rng);
  EXPECT_EQ(r.e.clock, clock);
  EXPECT_EQ(std::memcmp(r.e.wheel_phase, phases, sizeof phases), 0);
  EXPECT_EQ(r.e.safe, 1);
  EXPECT_EQ(r.e.rock_mix, 0x1234);
  EXPECT_EQ(r.e.saw_blend, engine_before.saw_blend) << "the crossfade ramps; apply does not set it";
  EXPECT_EQ(std::memcmp(r.e.drawbar_gain, engine_before.drawbar_gain, sizeof r.e.drawbar_gain), 0);
  EXPECT_EQ(r.e.osc_mode, 0);
  EXPECT_EQ(r.e.drive, 22);
  // The played rig had this drawbar at 6, so 0 shows that the stored default arrived.
  EXPECT_EQ(r.e.drawbar[1][4], 0);
}

// Every player-facing field set away from its default and within its range;
// applied to fresh records each one arrives, and capturing again gives the
// same bytes.
TEST(PerformanceProject, RoundTripOfEveryField) {
  // The fixed seed gives the same 200 records on every run, so a failing round can be repeated.
  std::mt19937 gen(20240611);
  for (int round = 0; round < 200; ++round) {
    auto src = std::make_unique<perf_rig>();
    auto dst = std::make_unique<perf_rig>();
    j6_project pr;
    // Supplies a correct header; the loop below overwrites only bytes 8 to 119.
    j6_project_capture(&pr, &src->p, &src->e);
    uint8_t* b = bytes(&pr);
    do {
      for (int i = 8; i < 120; ++i) b[i] = static_cast<uint8_t>(gen());
      for (int i = 8; i < 35; ++i) b[i] %= 9;
      for (int z = 0; z < 4; ++z) {
        uint8_t* zb = b + 35 + 6 * z;
        const int lo = static_cast<int>(gen() % 27);
        zb[0] = static_cast<uint8_t>(lo);
        // Picks the high key from lo to 26. For lo = 20 the remainder is 0 to 6, so hi is 20 to 26
        // and the range is never backwards.
        zb[1] = static_cast<uint8_t>(lo + static_cast<int>(gen() % (27 - lo)));
        zb[2] = std::array<uint8_t, 3>{0, 1, 255}[gen() % 3];
        zb[3] %= 3;
        // The remainder 0 to 8 becomes -4 to 4, stored as a signed byte.
        zb[4] = static_cast<uint8_t>(static_cast<int>(gen() % 9) - 4);
        zb[5] %= 101;
      }
      for (int i = 59; i < 86; ++i) b[i] %= 14;
      // Folding by the top value plus one keeps the top reachable: a top of 11 gives 0 to 11.
      for (int i = 86; i < 120; ++i) b[i] = static_cast<uint8_t>(b[i] % (oracle_setting_top[i - 86] + 1));
      b[96] = static_cast<uint8_t>(2 + b[96] % 2);
      // Speeds of 1 to 49 are not allowed, so they move to 51 to 99; 0 is a valid value and stays.
      for (int i = 105; i <= 107; ++i)
        if (b[i] != 0 && b[i] < 50) b[i] = static_cast<uint8_t>(b[i] + 50);
      reseal(&pr);
    } while (!oracle_valid(b));
    ASSERT_EQ(j6_project_apply(&pr, &dst->p, &dst->e), 1) << "round " << round;

    const j6_performance& p = dst->p;
    const j6_engine& e = dst->e;
    EXPECT_EQ(std::memcmp(e.drawbar, b + 8, 27), 0);
    EXPECT_EQ(std::memcmp(p.zones, b + 35, 24), 0);
    EXPECT_EQ(std::memcmp(p.chord_of_key, b + 59, 27), 0);
    const uint8_t perf_fields[] = {p.root, p.scale, p.quantize, p.extra_flag};
    EXPECT_EQ(std::memcmp(perf_fields, b + 86, 4), 0);
    // Listed in the order of record offsets 90 to 115, because the loop below pairs entry i with
    // byte 90 + i. An entry out of place would compare two different settings.
    const uint8_t engine_fields[] = {e.rotor_fast, e.rotor_on, e.drive, e.click, e.leakage, e.percussion_on,
                                     e.percussion_harmonic, e.vibrato_mode, e.vibrato_depth, e.rotor_depth,
                                     e.rotor_mix, e.rock, e.gain, e.tone, e.cabinet, e.rotor_slow_pct,
                                     e.rotor_fast_pct, e.drum_speed_pct, e.delay_mix, e.delay_time,
                                     e.delay_feedback, e.delay_tone, e.reverb_type, e.reverb_mix, e.reverb_decay,
                                     e.reverb_damp};
    for (int i = 0; i < 26; ++i) EXPECT_EQ(engine_fields[i], b[90 + i]) << "engine setting at offset " << 90 + i;
    EXPECT_EQ(p.octave, b[116]);
    EXPECT_EQ(p.extra_mode, b[117]);
    EXPECT_EQ(p.chord_switch, b[118]);
    EXPECT_EQ(e.osc_mode, b[119]);

    j6_project again;
    j6_project_capture(&again, &dst->p, &dst->e);
    if (b[118] == 0) {  // a never-switched record is captured as switched on
      EXPECT_EQ(again.chord_switch, J6_CHORDS_ON);
      again.chord_switch = 0;
      // The checksum was made with the switch on, so it has to be renewed or the comparison would
      // stop at offset 120.
      reseal(&again);
    }
    EXPECT_EQ(first_diff(again, pr), sizeof pr) << "round " << round;
  }
}

// One mutated record against the played rig: the firmware must agree with
// the oracle, and a refused record must leave both records byte-identical.
class MutationProbe {
 public:
  // rig_ is already built when this body runs, since its initializer comes first. The base record
  // and both snapshots are taken from the same played state, to which probe returns after each
  // record.
  MutationProbe() {
    j6_project_capture(&base_, &rig_->p, &rig_->e);
    engine_ = rig_->e;
    perf_ = rig_->p;
  }
  const j6_project& base() const { return base_; }

  // Returns whether the record was accepted.
  bool probe(const j6_project& pr, const char* what, int a, int b) {
    // The oracle decides what to expect, and both the validity check and apply have to agree with
    // it.
    const bool want = oracle_valid(reinterpret_cast<const uint8_t*>(&pr));
    EXPECT_EQ(j6_project_valid(&pr), want ? 1 : 0) << what << " " << a << " " << b;
    // Applied even when a refusal is expected, because that is the only way to see whether a
    // refused record leaves a trace.
    const int applied = j6_project_apply(&pr, &rig_->p, &rig_->e);
    EXPECT_EQ(applied, want ? 1 : 0) << what << " " << a << " " << b;
    bool untouched = false;
    if (!want) {
      untouched = same_bytes(rig_->e, engine_) && same_bytes(rig_->p, perf_);
      if (!untouched)
        ADD_FAILURE() << what << " " << a << " " << b << ": refused record changed engine byte "
                      << first_diff(rig_->e, engine_) << ", performance byte " << first_diff(rig_->p, perf_);
      ++refused;
    } else {
      ++accepted;
    }
    // An accepted record has altered the rig, and so has a refused one that left changes; both are
    // undone so that the next probe starts from the same state. A rig found untouched needs no
    // copying.
    if (!untouched) {
      rig_->e = engine_;
      rig_->p = perf_;
    }
    // This is the oracle's verdict. If the firmware disagreed, the checks above have already
    // reported it.
    return want;
  }
  // Lets a test prove that its mutations reached both outcomes.
  int refused = 0, accepted = 0;

 private:
  std::unique_ptr<played_rig> rig_ = std::make_unique<played_rig>();
  j6_project base_;
  j6_engine engine_;
  j6_performance perf_;
};

TEST(PerformanceProjectMutations, EverySingleByteChange) {
  MutationProbe m;
  for (int offset = 0; offset < 124; ++offset)
    for (int v = 0; v < 256; ++v) {
      j6_project pr = m.base();
      // Writing the value already there would give back the base record, which is valid and no
      // mutation.
      if (bytes(&pr)[offset] == v) continue;
      bytes(&pr)[offset] = static_cast<uint8_t>(v);
      // A single changed byte always changes an FNV-1a hash, as each step, an XOR and a
      // multiplication by an odd number, maps different states to different states. Below offset
      // 120 the stored checksum no longer fits, and from 120 on it is itself the changed part.
      EXPECT_FALSE(m.probe(pr, "byte (offset, value)", offset, v)) << "an unsealed change never passes";
      // Resealing after a change at 120 to 123 would only restore the base record.
      if (offset < 120) {
        reseal(&pr);
        m.probe(pr, "resealed byte (offset, value)", offset, v);
      }
    }
  // The 27 drawbar bytes alone give 27 * 8 = 216 accepted records and the chord bytes 27 * 13 =
  // 351. Far fewer than 1000 would mean the changes were being refused before the range rules.
  EXPECT_GT(m.accepted, 1000) << "the resealed changes reach every range rule";
}

TEST(PerformanceProjectMutations, EverySingleBitChange) {
  MutationProbe m;
  for (int bit = 0; bit < 124 * 8; ++bit) {
    j6_project pr = m.base();
    // Bit 37, for example, is bit 5 of byte 4.
    bytes(&pr)[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    m.probe(pr, "bit", bit, 0);
    if (bit < 120 * 8) {
      reseal(&pr);
      m.probe(pr, "resealed bit", bit, 0);
    }
  }
}

TEST(PerformanceProjectMutations, RandomRecords) {
  MutationProbe m;
  // The messages name this seed and the index, which together are enough to produce the same
  // record again.
  std::mt19937 gen(7);
  for (int i = 0; i < 20000; ++i) {
    j6_project pr;
    for (uint8_t& b : *reinterpret_cast<uint8_t(*)[124]>(&pr)) b = static_cast<uint8_t>(gen());
    m.probe(pr, "random record (seed 7, index)", i, 0);
    // with a true header and seal the range rules decide
    std::memcpy(&pr, "JJP6\x06\x00\x00\x00", 8);
    // The header lies under the checksum, so the seal has to come after it.
    reseal(&pr);
    m.probe(pr, "random sealed record (seed 7, index)", i, 0);
    // a valid record with a few random bytes changed, then sealed
    pr = m.base();
    // Offsets 8 to 119 only, so the header stays right. The same offset may be drawn twice, which
    // leaves fewer than three bytes changed.
    for (int k = 0; k < 3; ++k) bytes(&pr)[8 + gen() % 112] = static_cast<uint8_t>(gen());
    reseal(&pr);
    m.probe(pr, "random edits (seed 7, index)", i, 0);
  }
  // Both outcomes must occur, or the run would have tested only one side of the rules.
  EXPECT_GT(m.accepted, 0);
  EXPECT_GT(m.refused, 0);
}

}  // namespace
