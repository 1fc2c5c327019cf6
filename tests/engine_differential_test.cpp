// The plain render form against the optimised variants on randomised
// block sequences (tests/engine_differential.h), and the record field
// names its failure messages use.  A short slice runs here; the long run
// is tools/differential-run.
#include <gtest/gtest.h>

#include <cstddef>

#include "engine_differential.h"
#include "engine_record_fields.h"

namespace {

TEST(RenderDifferential, OptimisedVariantsFollowThePlainFormBlockByBlock) {
  diff_coverage coverage;
  for (uint32_t seed : {0x0000A001u, 0x9E3779B9u, 0x13579BDFu}) {
    const std::string failure = run_differential(seed, 1000, coverage);
    ASSERT_EQ("", failure) << "replay: engine_differential_run --seed " << seed << " --blocks 1000";
  }
  // the slice must reach every situation the optimised core specialises on
  EXPECT_EQ("", coverage.missing()) << coverage.summary();
}

TEST(RecordFieldNames, NameEveryByteByItsField) {
  const struct {
    size_t offset;
    const char* name;
  } cases[] = {
      {0, "voice[0].click_seed"},
      {3 * sizeof(j6_voice) + offsetof(j6_voice, level) + 1, "voice[3].level"},
      {11 * sizeof(j6_voice) + offsetof(j6_voice, wheel) + 5, "voice[11].wheel[5]"},
      {11 * sizeof(j6_voice) + 30, "voice[11].(gap)"},
      {offsetof(j6_engine, drawbar) + 13, "drawbar[1][4]"},
      {offsetof(j6_engine, wheel_phase) + 4 * 17 + 2, "wheel_phase[17]"},
      {offsetof(j6_engine, clock), "clock"},
      {offsetof(j6_engine, rock_mix), "rock_mix"},
      {offsetof(j6_engine, drum_line) + 2046, "drum_line[1023]"},
      {411, "(gap at byte 411)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, record_field_name(c.offset)) << "byte " << c.offset;
  // every byte is named by a field, except the record's alignment gaps
  size_t gaps = 0;
  for (size_t i = 0; i < sizeof(j6_engine); ++i) gaps += record_field_name(i).find("gap") != std::string::npos;
  EXPECT_EQ(J6_VOICES * 3u + 7u, gaps);
}

TEST(RecordFieldNames, FirstDifferenceShowsBothValues) {
  static j6_engine a, b;
  j6_reset(&a);
  b = a;
  EXPECT_EQ("", first_record_difference(a, b, "A", "b"));
  b.dc_track = -5;
  b.horn_line[9] = 7;
  EXPECT_EQ("dc_track (byte " + std::to_string(offsetof(j6_engine, dc_track)) + "): A 0, b -5",
            first_record_difference(a, b, "A", "b"));
}

}  // namespace
