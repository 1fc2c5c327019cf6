// The MIDI map: its default as printed, the text form's round trip and
// refusals, what each kind of message turns into, the swell stage against
// a plain division, and the event-split render against rendering the
// pieces by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "midi_map.h"
#include "midi_map_text.h"
#include "score.h"
#include "swell.h"
#include "xorshift32.h"

namespace {

// Gives a loop over several messages one element type, so that both forms of a note-off can stand
// in a braced list.
struct bytes3 {
  uint8_t b[3];
};

midi_map default_map() {
  midi_map m;
  midi_map_default(&m);
  return m;
}

// Feeds one message through the map and copies out the actions it caused. midi_translate leaves
// them in st->actions and returns how many count; the copy lets a test keep them while later
// messages reuse that buffer. The engine is passed as const, so a test that wants a setting
// changed must write it itself. An ignored message gives an empty vector.
std::vector<midi_action> translate(midi_state* st, const j6_engine& e, std::initializer_list<uint8_t> msg) {
  const std::vector<uint8_t> b(msg);
  const uint32_t n = midi_translate(st, &e, b.data(), static_cast<uint32_t>(b.size()));
  return {st->actions, st->actions + n};
}

// Entries are compared field by field and only up to count, so leftover entries past it and
// padding bytes do not matter. Their order does: the same entries in another order make a
// different map.
bool same_map(const midi_map& a, const midi_map& b) {
  // The equal counts checked here are what lets the loop below index both maps by a.count.
  if (std::memcmp(a.manual, b.manual, sizeof a.manual) != 0 || a.count != b.count) return false;
  for (uint32_t i = 0; i < a.count; ++i) {
    const midi_map_entry& x = a.entries[i];
    const midi_map_entry& y = b.entries[i];
    if (x.channel != y.channel || x.controller != y.controller || x.target != y.target || x.flags != y.flags)
      return false;
  }
  return true;
}

TEST(MidiMap, DefaultFollowsTheOrganConventions) {
  const midi_map m = default_map();
  EXPECT_EQ(m.manual[0], 0);
  EXPECT_EQ(m.manual[1], 1);
  EXPECT_EQ(m.manual[2], 2);
  // The index is the channel less 1, so index 9 is channel 10, which is off; the other channels
  // from 4 up play the upper manual.
  for (uint8_t c = 3; c < 16; ++c) EXPECT_EQ(m.manual[c], c == 9 ? kMidiManualOff : 0) << "channel " << c + 1;
  // Drawbar controllers 12..20 on each manual's channel name the bars in order.
  for (uint32_t i = 0; i < 27; ++i) {
    // An entry stores an index into midi_targets, not the target itself. Entry 13, for example,
    // must be bank 1 and bar 4 on channel 2, controller 16. The channel in an entry counts from 1,
    // unlike the index into manual.
    const midi_target& t = midi_targets[m.entries[i].target];
    EXPECT_EQ(t.kind, midi_target_kind::drawbar);
    EXPECT_EQ(t.bank, i / 9);
    EXPECT_EQ(t.bar, i % 9);
    EXPECT_EQ(m.entries[i].channel, i / 9 + 1);
    EXPECT_EQ(m.entries[i].controller, 12 + i % 9);
  }
}

// A song becomes a score, so every setting a controller writes must be one
// the score's `set` can name.
TEST(MidiMap, EveryFieldTargetIsAScoreField) {
  for (uint32_t i = 0; i < midi_target_count; ++i) {
    const midi_target& t = midi_targets[i];
    // Targets such as drawbars carry no field pointer and are not set by name, so they are passed
    // over.
    if (t.field == nullptr) continue;
    bool named = false;
    // Compares pointers to members. A 16-bit score field has a null u8 and so cannot match a
    // target's field, which is not null here.
    for (size_t f = 0; f < score_field_count; ++f) named = named || score_fields[f].u8 == t.field;
    EXPECT_TRUE(named) << t.name;
  }
}

// Goes from map to text and back twice: first with the default, then with a map that uses flags, a
// hex number and the any channel, which are compared with the source text before the second trip.
TEST(MidiMap, PrintedFormReadsBackAsTheSameMap) {
  const midi_map d = default_map();
  midi_map back;
  text_error err;
  ASSERT_TRUE(parse_midi_map(print_midi_map(d), &back, &err)) << err.line << ": " << err.reason;
  EXPECT_TRUE(same_map(d, back));

  // Flags and hex numbers survive too.
  const char* text = "notes 5 pedal\ncc 5 0x10 drawbar.pedal.2 reversed\ncc any 64 rotor_fast toggle\n"
                     "cc 16 7 percussion_on reversed momentary\n";
  midi_map m;
  ASSERT_TRUE(parse_midi_map(text, &m, &err)) << err.reason;
  // Channel 5 in the text is index 4 here, and 2 is the pedal.
  EXPECT_EQ(m.manual[4], 2);
  EXPECT_EQ(m.manual[0], kMidiManualOff);  // a file replaces the whole map
  ASSERT_EQ(m.count, 3u);
  EXPECT_EQ(m.entries[0].controller, 16);
  EXPECT_EQ(m.entries[0].flags, kMidiReversed);
  EXPECT_EQ(m.entries[1].channel, kMidiAnyChannel);
  EXPECT_EQ(m.entries[1].flags, kMidiToggle);
  midi_map again;
  ASSERT_TRUE(parse_midi_map(print_midi_map(m), &again, &err)) << err.reason;
  EXPECT_TRUE(same_map(m, again));
}

TEST(MidiMap, RefusesABadLineWithItsNumberAndReason) {
  struct bad_case {
    const char* text;
    uint32_t line;
    const char* reason;
  };
  // The duplicate rule compares channels as written: in the last row "cc any 7" and "cc 2 7" may
  // stand together, and only the second "any" entry is refused. The reason names the line of the
  // first entry, while the error's line is that of the second.
  const bad_case cases[] = {
      {"cc 1 12 drawbar.upper.10\n", 1, "unknown target 'drawbar.upper.10'"},
      {"# ok\ncc 17 1 swell\n", 2, "channel '17' does not fit in 1..16"},
      {"cc 0 1 swell\n", 1, "channel '0' does not fit in 1..16"},
      {"cc 1 128 swell\n", 1, "controller '128' does not fit in 0..127"},
      {"cc 1 x swell\n", 1, "controller 'x' is not a number"},
      {"notes any upper\n", 1, "channel 'any' is not a number"},
      {"notes 1 upper\nnotes 1 lower\n", 2, "channel 1 already has a manual (line 1)"},
      {"notes 2 middle\n", 1, "unknown manual 'middle' (upper, lower, pedal or off)"},
      {"cc 1 1 drive toggle\n", 1, "'toggle' applies to switch targets only, not drive"},
      {"cc 1 1 rotor_fast toggle momentary\n", 1, "give one of toggle and momentary"},
      {"cc 1 1 panic reversed\n", 1, "a command target cannot be reversed"},
      {"cc 1 1 swell upside\n", 1, "unknown flag 'upside' (reversed, toggle or momentary)"},
      {"cc 1 1\n", 1, "missing argument: usage: cc CHANNEL CONTROLLER TARGET [reversed] [toggle|momentary]"},
      {"program 1 2\n", 1, "unknown entry 'program' (notes or cc)"},
      // A second entry of one channel and controller would act on every
      // message again: a map of copies multiplies a song's score.
      {"cc 1 12 drawbar.upper.1\n# the lower one\ncc 1 12 drawbar.lower.1\n", 3,
       "channel 1 controller 12 is already mapped on line 1"},
      {"cc any 7 swell\ncc 2 7 swell\ncc any 7 drive reversed\n", 3,
       "channel any controller 7 is already mapped on line 1"},
  };
  for (const bad_case& c : cases) {
    midi_map m;
    text_error err;
    EXPECT_FALSE(parse_midi_map(c.text, &m, &err)) << c.text;
    EXPECT_EQ(err.line, c.line) << c.text;
    EXPECT_EQ(err.reason, c.reason) << c.text;
    // After a refusal the caller holds the default map, not a mix with the lines that were read
    // before the bad one.
    EXPECT_TRUE(same_map(m, default_map())) << c.text;
  }
  std::string many;
  // One entry more than fits. The channel goes up after every 128 controllers, so the pairs stay
  // distinct (i = 130 is channel 2, controller 2) and the refusal is about room, not about a
  // duplicate.
  for (uint32_t i = 0; i <= kMidiMapMaxEntries; ++i)
    many += "cc " + std::to_string(1 + i / 128) + " " + std::to_string(i % 128) + " swell\n";
  midi_map m;
  text_error err;
  EXPECT_FALSE(parse_midi_map(many, &m, &err));
  // With one entry to a line, the first that does not fit is on the line after the last full slot.
  EXPECT_EQ(err.line, kMidiMapMaxEntries + 1);
}

TEST(MidiMap, NotesAreTaggedPerChannelAndTheDrumChannelIsSilent) {
  static j6_engine e;
  j6_reset(&e);
  const midi_map m = default_map();
  static midi_state st;
  midi_state_init(&st, &m);

  auto a = translate(&st, e, {0x92, 36, 90});  // channel 3: the pedal
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].op, midi_op::note_on);
  EXPECT_EQ(a[0].note, 36);
  EXPECT_EQ(a[0].manual, 2);
  EXPECT_EQ(a[0].velocity, 90);
  // The tag is built from the channel counted from 0 and the note, so the later note-off can name
  // this very note.
  EXPECT_EQ(a[0].tag, midi_note_tag(2, 36));

  a = translate(&st, e, {0x93, 60, 1});  // channel 4 plays the upper manual
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].manual, 0);
  // Channels 1 and 4 both play the upper manual here, so the tag has to tell their notes apart:
  // otherwise letting go of a key on one channel would end the same note held by the other.
  EXPECT_NE(a[0].tag, midi_note_tag(0, 60));

  EXPECT_TRUE(translate(&st, e, {0x99, 38, 100}).empty());  // drums
  // A note-on with velocity 0 counts as a note-off, so both messages must give the same release by
  // tag.
  for (auto off : {bytes3{{0x82, 36, 64}}, bytes3{{0x92, 36, 0}}}) {
    a = translate(&st, e, {off.b[0], off.b[1], off.b[2]});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].op, midi_op::note_off_tagged);
    EXPECT_EQ(a[0].tag, midi_note_tag(2, 36));
  }
  // Ignored: incomplete, stray data, system, aftertouch, program, bend.
  EXPECT_TRUE(translate(&st, e, {0x90, 60}).empty());
  // The length is right but the last byte has its top bit set, which makes it a status byte and
  // not data.
  EXPECT_TRUE(translate(&st, e, {0x90, 60, 0x80}).empty());
  EXPECT_TRUE(translate(&st, e, {60, 60, 60}).empty());
  EXPECT_TRUE(translate(&st, e, {0xF8}).empty());
  EXPECT_TRUE(translate(&st, e, {0xA0, 60, 60}).empty());
  EXPECT_TRUE(translate(&st, e, {0xC0, 5}).empty());
  EXPECT_TRUE(translate(&st, e, {0xE0, 0, 64}).empty());
}

TEST(MidiMap, ControllersScaleReverseToggleAndCommand) {
  static j6_engine e;
  j6_reset(&e);
  midi_map m;
  text_error err;
  // A small map with one entry for each behaviour under test, so that a message leads to one
  // action at most, save for all notes off. Some entries name a channel and others take any, which
  // the checks on other channels rely on.
  ASSERT_TRUE(parse_midi_map("notes 1 upper\nnotes 2 lower\ncc 1 12 drawbar.upper.1\ncc any 13 drawbar.upper.2 reversed\n"
                             "cc any 1 rotor_fast momentary\ncc any 64 rotor_on toggle\ncc 2 70 delay_feedback\n"
                             "cc any 11 swell reversed\ncc any 123 all_notes_off\ncc any 121 reset_controllers\n"
                             "cc any 120 panic\n",
                             &m, &err))
      << err.reason;
  static midi_state st;
  midi_state_init(&st, &m);

  struct scale_case {
    uint8_t cc, value, want;
  };
  // The 0..127 range is scaled to the nine drawbar positions with rounding: 7 * 8 / 127 is 0.44
  // and gives 0, while 8 * 8 / 127 is 0.504 and gives 1. A reversed entry takes 127 less the value
  // first, so 119 becomes 8 and then 1.
  for (const scale_case& c : {scale_case{12, 0, 0}, {12, 7, 0}, {12, 8, 1}, {12, 64, 4}, {12, 127, 8}, {13, 127, 0},
                              {13, 0, 8}, {13, 119, 1}}) {
    auto a = translate(&st, e, {0xB0, c.cc, c.value});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].op, midi_op::drawbar);
    EXPECT_EQ(a[0].bank, 0);
    EXPECT_EQ(a[0].bar, c.cc - 12);
    EXPECT_EQ(a[0].value, c.want) << "cc " << int(c.cc) << " value " << int(c.value);
  }
  EXPECT_TRUE(translate(&st, e, {0xB1, 12, 127}).empty());  // channel 2 has no cc 12 here
  auto a = translate(&st, e, {0xB1, 70, 127});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].field, &j6_engine::delay_feedback);
  // A controller is scaled to the range of its target: full travel gives 90 for this field, not
  // 127.
  EXPECT_EQ(a[0].value, 90);

  // momentary: follows the threshold at 64.
  for (auto [v, want] : {std::pair<uint8_t, uint8_t>{63, 0}, {64, 1}, {127, 1}, {0, 0}}) {
    a = translate(&st, e, {0xB0, 1, v});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].field, &j6_engine::rotor_fast);
    EXPECT_EQ(a[0].value, want);
  }
  // toggle: flips the engine's value on each rise through 64 only.
  e.rotor_on = 1;
  // The new value is the opposite of what the engine holds at this moment, not of what the toggle
  // sent last, so a switch changed by other means still flips on the first press.
  a = translate(&st, e, {0xB0, 64, 127});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].value, 0);
  // Does by hand what applying the action would do, since translating leaves the engine as it was.
  e.rotor_on = 0;
  // The value is still at 64 or above and has not dropped below in between, so this is no new
  // rise.
  EXPECT_TRUE(translate(&st, e, {0xB0, 64, 100}).empty());  // still held
  EXPECT_TRUE(translate(&st, e, {0xB0, 64, 0}).empty());    // released
  a = translate(&st, e, {0xB0, 64, 127});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].value, 1);

  a = translate(&st, e, {0xB0, 11, 27});  // reversed swell
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].op, midi_op::swell);
  EXPECT_EQ(a[0].value, 100);

  // All notes off releases what this channel holds, in note order.
  translate(&st, e, {0x90, 70, 1});
  translate(&st, e, {0x90, 50, 1});
  translate(&st, e, {0x91, 60, 1});
  a = translate(&st, e, {0xB0, 123, 0});
  // The state remembers which notes sound on each channel. Note 50 comes before 70 although 70 was
  // pressed first, and note 60 stays down because it belongs to channel 2.
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].tag, midi_note_tag(0, 50));
  EXPECT_EQ(a[1].tag, midi_note_tag(0, 70));
  // The first message also cleared the record, so a repeat has nothing left to release.
  EXPECT_TRUE(translate(&st, e, {0xB0, 123, 0}).empty());
  a = translate(&st, e, {0xB1, 123, 0});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].tag, midi_note_tag(1, 60));

  // Reset: the swell back to full, and the toggle forgets it was held.
  translate(&st, e, {0xB0, 64, 127});
  // Sent on channel 6 although the pedal was pressed on channel 1: the reset reaches a toggle
  // whose entry takes any channel.
  a = translate(&st, e, {0xB5, 121, 0});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].op, midi_op::swell);
  EXPECT_EQ(a[0].value, 127);
  // Without the reset this second 127 in a row would give no action, as the held pedal showed
  // above.
  EXPECT_EQ(translate(&st, e, {0xB0, 64, 127}).size(), 1u);

  a = translate(&st, e, {0xB3, 120, 0});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].op, midi_op::panic);
}

// The ramp's pace itself, as a number: one frame after the pedal goes from
// full to 0 the gain has stepped down by ceil(32767 / 256) = 128.
TEST(MidiSwell, FirstStepFromFullToSilenceIs128) {
  swell_stage s;
  swell_init(&s);
  swell_set_pedal(&s, 0);
  int16_t frame[2] = {1000, -1000};
  // The count is in stereo frames, so 1 covers both samples.
  swell_process(&s, frame, 1);
  EXPECT_EQ(s.gain_q15, 32639);
}

// The swell as a plain formula: the gain steps toward the target by
// ceil(gap / divisor) per frame (at least 1), then pcm * gain / 32767.
TEST(MidiSwell, MatchesPlainDivisionAndIsTheIdentityAtFull) {
  uint32_t seed = 0x5EED1234;
  std::vector<int16_t> pcm(2 * 4000);
  for (int16_t& s : pcm) s = static_cast<int16_t>(xorshift32(seed));
  std::vector<int16_t> out = pcm;

  swell_stage s;
  swell_init(&s);
  // At full gain a sample is multiplied by 32767 and divided by 32767, which gives it back
  // unchanged. The check after it matters for the rest of the test, which runs the same buffer
  // through the stage again and expects pcm as its input.
  swell_process(&s, out.data(), 4000);
  EXPECT_EQ(out, pcm);

  // Six settings of 600 frames use 3600 of the 4000 frames. They take in both ends and steps up
  // and down.
  const uint8_t pedals[] = {0, 127, 1, 64, 126, 90};
  int64_t gain = 32767;
  size_t at = 0;
  for (uint8_t p : pedals) {
    swell_set_pedal(&s, p);
    // Truncated to a whole number: pedal 64 gives 16512, from 16512.5.
    const int64_t target = p * 32767 / 127;
    // The gain carries over from one setting to the next. A gap shrinks by about 1/256 of itself a
    // frame, so after 600 frames from full towards 0 roughly a tenth is left, and the next setting
    // turns the ramp round in mid-course.
    swell_process(&s, out.data() + 2 * at, 600);
    for (size_t f = at; f < at + 600; ++f) {
      const int64_t gap = target > gain ? target - gain : gain - target;
      // Rounds up, so the last steps do not stall: a gap of 1 still gives a step of 1 and a gap of
      // 257 gives 2. The step is not larger than the gap, so the gain cannot pass its target.
      int64_t step = (gap + kSwellRampDivisor - 1) / kSwellRampDivisor;
      if (gap != 0 && step == 0) step = 1;
      // The gain moves before the frame is scaled, so the first frame after a pedal change is
      // already quieter or louder, and both channels of a frame share one gain.
      gain += target > gain ? step : -step;
      for (int ch = 0; ch < 2; ++ch) {
        // The division truncates towards zero for negative samples too: -1000 at gain 32639 gives
        // -996.
        const int64_t want = pcm[2 * f + ch] * gain / 32767;
        ASSERT_EQ(out[2 * f + ch], want) << "pedal " << int(p) << " frame " << f << " seed 0x5EED1234";
      }
    }
    at += 600;
  }
  EXPECT_EQ(s.gain_q15, gain);
}

// Passed to the split render as its renderer. It goes straight to j6_render_stereo, which the
// pieces made by hand call as well, so a difference can only come from the splitting.
void render_A(j6_engine* e, int16_t* out, uint32_t frames) { j6_render_stereo(e, out, frames); }

TEST(MidiRenderSplit, AppliesEachEventOnItsFrame) {
  const midi_map m = default_map();
  // Two full sets, because rendering and events change both the engine and the MIDI state, and the
  // two ways must start alike without touching each other.
  static midi_state st_split, st_hand;
  static j6_engine split, hand;
  for (j6_engine* e : {&split, &hand}) j6_reset(e);
  midi_state_init(&st_split, &m);
  midi_state_init(&st_hand, &m);

  const midi_event events[] = {
      {0, 3, {0x90, 60, 100}}, {37, 3, {0x90, 64, 100}}, {37, 3, {0xB0, 11, 40}}, {300, 3, {0xB0, 14, 0}},
      {299, 3, {0x91, 48, 80}},  // out of order: applied at 300
      {900, 3, {0x80, 60, 0}},   // past the block: applied at its end
  };
  std::vector<int16_t> a(2 * 512);
  midi_render_split(&st_split, &split, render_A, events, 6, a.data(), 512);

  std::vector<int16_t> b(2 * 512);
  // The engine renders into the buffer first, then the swell scales the same frames in place.
  auto piece = [&](uint32_t from, uint32_t to) {
    j6_render_stereo(&hand, b.data() + 2 * from, to - from);
    swell_process(&st_hand.swell, b.data() + 2 * from, to - from);
  };
  auto apply = [&](const midi_event& ev) { midi_apply(&st_hand, &hand, ev.bytes, ev.size); };
  apply(events[0]);
  piece(0, 37);
  apply(events[1]);
  // Shares frame 37 with the note before it, so no frames are rendered between the two, and they
  // keep the order of the list.
  apply(events[2]);
  piece(37, 300);
  apply(events[3]);
  apply(events[4]);
  piece(300, 512);
  // Comes after the last piece, so it changes no sample of this block; the comparison of the
  // engines below is what shows that it was applied.
  apply(events[5]);

  EXPECT_EQ(a, b);
  // first_difference gives the size of the record when no byte differs.
  EXPECT_EQ(first_difference(split, hand), sizeof split);
  EXPECT_EQ(st_split.swell.gain_q15, st_hand.swell.gain_q15);
  // Shows that the swell event took effect; with the gain at full on both sides the comparison
  // above would say nothing about the ramp.
  EXPECT_LT(st_split.swell.gain_q15, kSwellFull);
}

}  // namespace
