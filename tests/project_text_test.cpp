// The project text: show then make gives back the same bytes, for the
// power-on record, the example sounds and random valid records; every
// refusal names its line and field; and the reasons the text layer gives
// for a refused record agree with j6_project_valid.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "performance_project_oracle.h"
#include "project_text.h"
#include "xorshift32.h"

namespace {

std::string bytes_of(const j6_project& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); }

// A valid record drawn at random: every field in its range, free zones
// with any bytes, the checksum sealed.
j6_project random_valid(uint32_t& seed) {
  uint8_t r[124];
  auto draw = [&](uint32_t n) { return static_cast<uint8_t>(xorshift32(seed) % n); };
  std::memcpy(r, "JJP6\x06\x00\x00\x00", 8);
  for (int i = 8; i < 35; ++i) r[i] = draw(9);
  for (int z = 0; z < 4; ++z) {
    uint8_t* b = r + 35 + 6 * z;
    const uint8_t roles[] = {0, 1, 255};
    b[2] = roles[draw(3)];
    if (b[2] == 255) {
      for (int i : {0, 1, 3, 4, 5}) b[i] = draw(256);
      continue;
    }
    b[0] = draw(27);
    b[1] = static_cast<uint8_t>(b[0] + draw(27 - b[0]));
    b[3] = draw(3);
    b[4] = static_cast<uint8_t>(static_cast<int8_t>(draw(9)) - 4);
    b[5] = draw(101);
  }
  for (int i = 59; i < 86; ++i) r[i] = draw(14);
  for (int i = 86; i < 120; ++i) {
    const uint8_t top = oracle_setting_top[i - 86];
    r[i] = draw(top + 1u);
    if (i == 96) r[i] = static_cast<uint8_t>(2 + draw(2));
    if (i >= 105 && i <= 107) r[i] = draw(2) ? 0 : static_cast<uint8_t>(50 + draw(101));
  }
  oracle_reseal(r);
  j6_project p;
  std::memcpy(&p, r, sizeof p);
  return p;
}

TEST(ProjectText, PowerOnRecordShowsAndMakesBack) {
  const j6_project on = power_on_project();
  const std::string text = print_project(on);
  EXPECT_EQ(text.substr(0, 36), "magic JJP6\nversion 6\ndrawbar.upper.1");
  EXPECT_NE(text.find("\nzone.2.role 255\n"), std::string::npos);
  EXPECT_NE(text.find("\nchord_switch 2\nosc_mode 0\nchecksum 0x9d0ec607\n"), std::string::npos);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 2u + 27 + 24 + 27 + 34 + 1);  // every field once

  j6_project back;
  text_error err;
  ASSERT_TRUE(parse_project(text, &back, &err)) << err.line << ": " << err.reason;
  EXPECT_EQ(bytes_of(back), bytes_of(on));
  ASSERT_TRUE(parse_project("", &back, &err));  // nothing named: the power-on sound
  EXPECT_EQ(bytes_of(back), bytes_of(on));
}

TEST(ProjectText, RandomValidRecordsRoundTrip) {
  uint32_t seed = 0x2468ACE1;
  for (int i = 0; i < 2000; ++i) {
    const j6_project p = random_valid(seed);
    ASSERT_TRUE(j6_project_valid(&p)) << "record " << i << ", seed 0x2468ACE1";
    ASSERT_EQ(project_fault(p), "") << "record " << i;
    j6_project back;
    text_error err;
    const std::string text = print_project(p);
    ASSERT_TRUE(parse_project(text, &back, &err)) << "record " << i << ", line " << err.line << ": " << err.reason;
    ASSERT_EQ(bytes_of(back), bytes_of(p)) << "record " << i << ", seed 0x2468ACE1";
  }
}

TEST(ProjectText, ExampleSoundsMakeValidRecordsThatShowBack) {
  for (const char* name : {"jazz", "rock", "ballad"}) {
    std::ifstream in(std::string(J6_EXAMPLES_DIR) + "/" + name + ".sound");
    std::stringstream s;
    s << in.rdbuf();
    j6_project p, back;
    text_error err;
    ASSERT_TRUE(parse_project(s.str(), &p, &err)) << name << ":" << err.line << ": " << err.reason;
    EXPECT_TRUE(j6_project_valid(&p)) << name;
    ASSERT_TRUE(parse_project(print_project(p), &back, &err)) << name << ": " << err.reason;
    EXPECT_EQ(bytes_of(back), bytes_of(p)) << name;
  }
}

TEST(ProjectText, RefusesWithTheLineAndField) {
  struct bad_case {
    const char* text;
    uint32_t line;
    const char* reason;
  };
  const bad_case cases[] = {
      {"drive 101\n", 1, "drive 101 is outside 0..100"},
      {"# a comment\nrotor_slow_pct 49\n", 2, "rotor_slow_pct 49 is outside 0 or 50..150"},
      {"percussion_harmonic 1\n", 1, "percussion_harmonic 1 is outside 2..3"},
      {"drawbar.pedal.9 9\n", 1, "drawbar.pedal.9 9 is outside 0..8"},
      {"chord_of_key.26 14\n", 1, "chord_of_key.26 14 is outside 0..13"},
      {"drive 256\n", 1, "drive '256' does not fit in 0..255"},
      {"drive x\n", 1, "drive 'x' is not a number"},
      {"drive\n", 1, "missing argument: usage: drive VALUE"},
      {"bogus 1\n", 1, "unknown field 'bogus'"},
      {"drive 1\ndrive 2\n", 2, "drive given twice (first on line 1)"},
      {"magic JJP5\n", 1, "magic 'JJP5' is not JJP6"},
      {"version 7\n", 1, "version 7 is not 6, the only one read"},
      {"zone.1.octave -5\n", 1, "zone.1: octave -5 is outside -4..4"},
      {"zone.0.lo_key 9\nzone.0.hi_key 8\n", 1, "zone.0: lo_key 9 is above hi_key 8"},
      {"zone.3.role 0\nzone.3.hi_key 27\n", 2, "zone.3: hi_key 27 is above key 26"},
      {"zone.2.role 2\n", 1, "zone.2: role 2 is not 0 (notes), 1 (chords) or 255 (free)"},
      {"zone.3.role 1\nzone.3.attack 200\n", 2, "zone.3: attack 200 is above 100"},
      {"zone.0.octave 0x80\n", 1, "zone.0.octave '0x80' does not fit in -128..127"},
      {"drive 5\nchecksum 0x9d0ec607\n", 2,
       "checksum 0x9d0ec607 is not the fields' 0xb753be84 (leave the line out to take the fields as they are)"},
  };
  for (const bad_case& c : cases) {
    j6_project p;
    text_error err;
    EXPECT_FALSE(parse_project(c.text, &p, &err)) << c.text;
    EXPECT_EQ(err.line, c.line) << c.text;
    EXPECT_EQ(err.reason, c.reason) << c.text;
  }
  // A free zone's bytes are anything, so a zone made not free by its role
  // alone is judged on bytes left as they were: the reason says so.
  j6_project p;
  text_error err;
  EXPECT_TRUE(parse_project("zone.3.octave -128\nzone.3.lo_key 200\n", &p, &err)) << err.reason;
  EXPECT_FALSE(parse_project("zone.3.lo_key 200\nzone.3.role 0\n", &p, &err));
  EXPECT_EQ(err.line, 1u);
  EXPECT_EQ(err.reason, "zone.3: lo_key 200 is above hi_key 0");
}

// The text layer's reasons and the firmware's verdict agree on records with
// single bytes changed, sealed again or not.
TEST(ProjectText, FaultReasonsAgreeWithValidation) {
  uint32_t seed = 0x13579BDF;
  for (int i = 0; i < 20000; ++i) {
    j6_project p = random_valid(seed);
    auto* b = reinterpret_cast<uint8_t*>(&p);
    b[xorshift32(seed) % 124] = static_cast<uint8_t>(xorshift32(seed));
    if (xorshift32(seed) & 1) oracle_reseal(b);
    ASSERT_EQ(project_fault(p).empty(), j6_project_valid(&p) == 1)
        << "case " << i << ", seed 0x13579BDF: " << project_fault(p);
  }
}

}  // namespace
