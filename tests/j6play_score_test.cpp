// The score parser: every malformed line is refused with its line number
// and a reason naming the offending token, and accepted lines carry their
// operands and defaults exactly as written.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "score.h"

namespace {

// One row of the refusal table: a whole score text, the line that must be blamed and a fragment of
// the reason. The refusal test looks for the fragment inside the reason, so a row can leave out
// wording around it; the quoting test further down compares whole reasons instead.
struct bad_case {
  const char* text;
  uint32_t line;
  const char* reason;  // a part of the reason that names the fault
};

const bad_case kBad[] = {
    {"bogus 1", 1, "unknown command 'bogus'"},
    {"on 60\n", 1, "missing argument"},
    {"render 10\non 60 0 100 1 7", 2, "extra argument"},
    {"off 60", 1, "missing argument"},
    {"off 60 0 1", 1, "extra argument"},
    {"offtag", 1, "missing argument"},
    {"drawbar 0 1", 1, "missing argument"},
    {"drawbar 0 1 2 3", 1, "extra argument"},
    {"panic now", 1, "extra argument"},
    {"reset 0", 1, "extra argument"},
    {"set drive", 1, "missing argument"},
    {"set drive 1 2", 1, "extra argument"},
    {"set loudness 3", 1, "unknown field 'loudness'"},
    {"set clock 3", 1, "unknown field 'clock'"},  // engine state, not a host parameter
    {"set drive 256", 1, "drive '256' does not fit in 0..255"},
    {"set rock_mix 65536", 1, "rock_mix '65536' does not fit in 0..65535"},
    {"render", 1, "missing argument"},
    {"render 1 2 3", 1, "extra argument"},
    {"render 4294967296", 1, "frames '4294967296' does not fit in 0..4294967295"},
    {"render 10 0", 1, "block '0' does not fit in 1..65536"},
    {"render 10 65537", 1, "block '65537' does not fit in 1..65536"},
    {"on 256 0", 1, "note '256' does not fit in 0..255"},
    {"on 60 0x100", 1, "manual '0x100' does not fit"},
    {"on 60 0 300", 1, "velocity '300' does not fit"},
    {"on 60 0 100 0x100000000", 1, "tag '0x100000000' does not fit"},
    {"offtag 99999999999999999999999", 1, "does not fit in 0..4294967295"},
    {"drawbar 256 0 0", 1, "bank '256' does not fit"},
    {"drawbar 0 256 0", 1, "bar '256' does not fit"},
    {"drawbar 0 0 256", 1, "position '256' does not fit"},
    {"on -1 0", 1, "note '-1' is not a number"},
    {"on +1 0", 1, "note '+1' is not a number"},
    {"on 6O 0", 1, "note '6O' is not a number"},
    {"on 0x 0", 1, "note '0x' is not a number"},
    {"on 0xg 0", 1, "note '0xg' is not a number"},
    {"on 1e2 0", 1, "note '1e2' is not a number"},
    {"offtag 99999999999999999999999z", 1, "is not a number"},  // a bad character outranks the size
    {"# fine\n\n  \t\non 60 0\nrender 5\nON 60 0", 6, "unknown command 'ON'"},
    {"on 60 0 # comment\nrender 5 # x\nrender 5 5#6\nrender 5 x", 4, "block 'x' is not a number"},
};

TEST(J6playScore, RefusesMalformedLinesWithLineAndReason) {
  for (const bad_case& c : kBad) {
    score s;
    // A list that starts empty would prove nothing: this entry would still be there if a refusal
    // left the caller's score untouched.
    s.commands.push_back({});  // must come back empty
    score_error err;
    EXPECT_FALSE(parse_score(c.text, &s, &err)) << c.text;
    EXPECT_EQ(err.line, c.line) << c.text;
    EXPECT_NE(err.reason.find(c.reason), std::string::npos) << c.text << "\n  reason: " << err.reason;
    EXPECT_TRUE(s.commands.empty()) << c.text;
  }
}

TEST(J6playScore, ReadsOperandsDefaultsAndNumberForms) {
  const char* text =
      "# a score\r\n"
      "on 60 0\r\n"
      "\ton\t0x3C  2 0x7f 4294967295 # hex and tabs\n"
      "off 61 1\n"
      "offtag 0xFFFFFFFF\n"
      "drawbar 2 8 255\n"
      "panic\n"
      "reset\n"
      "set rock_mix 65535\n"
      "set steady_off 0x0ff\n"
      "render 0\n"
      "render 4294967295 65536\n"
      "render 007 1";
  score s;
  score_error err;
  ASSERT_TRUE(parse_score(text, &s, &err)) << err.line << ": " << err.reason;
  // The four operands in the order they are stored, with 0 in the places a command does not use.
  // For set_field the first is an index into score_fields and the second the value; for render
  // they are frames and block.
  struct want {
    score_op op;
    uint32_t line, a0, a1, a2, a3;
  };
  // The rows follow the text from its second line on, since the comment line yields no command.
  // Left-out operands show their defaults: velocity 100 and tag 0 for the first note, block 256
  // for "render 0". Hex and leading zeros are read as plain values, so 0x0ff is 255 and 007 is 7.
  const want w[] = {
      {score_op::note_on, 2, 60, 0, 100, 0},
      {score_op::note_on, 3, 60, 2, 127, 4294967295u},
      {score_op::note_off, 4, 61, 1, 0, 0},
      {score_op::note_off_tagged, 5, 0xFFFFFFFFu, 0, 0, 0},
      {score_op::drawbar, 6, 2, 8, 255, 0},
      {score_op::panic, 7, 0, 0, 0, 0},
      {score_op::reset, 8, 0, 0, 0, 0},
      {score_op::set_field, 9, static_cast<uint32_t>(score_field_count - 1), 65535, 0, 0},
      {score_op::set_field, 10, 28, 255, 0, 0},
      {score_op::render, 11, 0, 256, 0, 0},
      {score_op::render, 12, 4294967295u, 65536, 0, 0},
      {score_op::render, 13, 7, 1, 0, 0},
  };
  // This must stop the test on a mismatch, because the loop below indexes both lists by the length
  // of the expected one.
  ASSERT_EQ(s.commands.size(), std::size(w));
  for (size_t i = 0; i < std::size(w); ++i) {
    const score_command& c = s.commands[i];
    EXPECT_EQ(c.op, w[i].op) << "command " << i;
    EXPECT_EQ(c.line, w[i].line) << "command " << i;
    EXPECT_EQ(c.arg[0], w[i].a0) << "command " << i;
    EXPECT_EQ(c.arg[1], w[i].a1) << "command " << i;
    EXPECT_EQ(c.arg[2], w[i].a2) << "command " << i;
    EXPECT_EQ(c.arg[3], w[i].a3) << "command " << i;
  }
  // The table above pins positions in score_fields only; these two lines tie the positions 29 and
  // 28 to the names that the text used.
  EXPECT_STREQ(score_fields[s.commands[7].arg[0]].name, "rock_mix");
  EXPECT_STREQ(score_fields[s.commands[8].arg[0]].name, "steady_off");
  // The three renders add up to 0 + 4294967295 + 7 = 4294967302, which no longer fits in 32 bits,
  // so the total has to be kept wider than one operand.
  EXPECT_EQ(s.total_frames, 4294967295ull + 7);
}

// A token is quoted in the reason with every byte that is not printable
// ASCII written as \xNN (and a backslash doubled), cut after 40 bytes, so
// that the message a terminal shows is the plain line it seems to be.
TEST(J6playScore, RefusalsQuoteTokensAsPlainText) {
  // Far longer than the 40 bytes that may be quoted; the reason must carry the cut and the three
  // dots instead of the whole token.
  const std::string long_name(100000, 'a');
  // The text is a std::string because one row holds a NUL byte: its explicit length of 7 keeps the
  // bytes after the NUL, which a C string would drop.
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"on \x1b[2J 0", "note '\\x1b[2J' is not a number"},
      {"render 5\nbogus\xff\xfe", "unknown command 'bogus\\xff\\xfe'"},
      {std::string("on 6\0 0", 7), "note '6\\x00' is not a number"},
      {"on 60\r 0\r\n", "note '60\\x0d' is not a number"},  // only a line's last CR is its end
      {"set dr\\ive 1", "unknown field 'dr\\\\ive'"},
      {"on\v60 0", "unknown command 'on\\x0b60'"},
      {"set " + long_name + " 1", "unknown field '" + long_name.substr(0, 40) + "...'"},
      {"render " + long_name, "frames '" + long_name.substr(0, 40) + "...' is not a number"},
  };
  for (const auto& c : cases) {
    score s;
    score_error err;
    EXPECT_FALSE(parse_score(c.text, &s, &err)) << c.reason;
    EXPECT_EQ(err.reason, c.reason);
    // Works whether char is signed or not: a byte from 0x80 up is either negative and below 0x20,
    // or above 0x7E.
    for (const char ch : err.reason) ASSERT_TRUE(ch >= 0x20 && ch <= 0x7E) << err.reason;
  }
}

// Every host parameter is reachable by name, and `set` writes exactly that
// field's bytes of the record and nothing else.
TEST(J6playScore, SetWritesOnlyTheNamedField) {
  // Both records are reset again for each field, so a write from one round cannot hide or cause a
  // difference in the next.
  static j6_engine before, after;
  for (size_t f = 0; f < score_field_count; ++f) {
    const score_field& field = score_fields[f];
    // The field's width picks the value. 0xA55A has two different bytes, so a 16-bit field written
    // in half or with its bytes swapped would fail the check at the end.
    const std::string text = std::string("set ") + field.name + (field.u8 ? " 0xA5" : " 0xA55A");
    score s;
    score_error err;
    ASSERT_TRUE(parse_score(text, &s, &err)) << text << ": " << err.reason;
    j6_reset(&before);
    j6_reset(&after);
    apply_score_command(&after, s.commands[0]);
    const auto* x = reinterpret_cast<const uint8_t*>(&before);
    const auto* y = reinterpret_cast<const uint8_t*>(&after);
    // A field is held as a pointer to member, with u8 null for a 16-bit one. Applying it to the
    // changed record gives the address of the bytes that may differ.
    const uint8_t* target = field.u8 ? &(after.*field.u8) : reinterpret_cast<const uint8_t*>(&(after.*field.u16));
    const size_t at = static_cast<size_t>(target - y);
    const size_t width = field.u8 ? 1 : 2;
    for (size_t i = 0; i < sizeof(j6_engine); ++i) {
      // The target's own bytes are skipped here and read back through the member below, which
      // keeps the test independent of byte order.
      if (i >= at && i < at + width) continue;
      ASSERT_EQ(x[i], y[i]) << field.name << " also changed byte " << i;
    }
    if (field.u8) {
      EXPECT_EQ(after.*field.u8, 0xA5) << field.name;
    } else {
      EXPECT_EQ(after.*field.u16, 0xA55A) << field.name;
    }
  }
  // A new parameter has to be counted here, and the operand test above expects rock_mix to be the
  // last entry.
  EXPECT_EQ(score_field_count, 30u);
}

}  // namespace
