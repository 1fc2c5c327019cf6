// Scores with performance commands: the player renders them through the
// performance layer from the first line, so that a strum split inside a
// render block lands on its frame; the result is the layer driven directly.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine_fixture.h"
#include "j6_performance.h"
#include "player.h"
#include "project_text.h"
#include "score.h"

namespace {

// Plays one score through play_score with a performance layer and repeats its steps by hand on a
// second engine and layer, then compares frame count, PCM hash and both final states. The two
// sides must see the same key masks and the same block sizes in the same order. The second test
// covers the text side: a parsed score is printed and parsed again to equal commands, and
// malformed lines give exact reasons.
TEST(J6playPerformance, KeysOctaveAndProjectsPlayAsTheLayerDirectly) {
  const char* text =
      "project strum.sound\n"
      "press 20\n"           // chord key, then a key that plays its chord,
      "press 7\n"            // strummed over 2866 frames
      "render 1000 96\n"
      "octave -1\n"
      "render 2000 512\n"
      "keys 0x00000091\n"
      "release 4\n"
      "render 3000\n"
      "keys 0\n"
      "render 500 7\n";
  score s;
  score_error err;
  ASSERT_TRUE(parse_score(text, &s, &err)) << err.line << ": " << err.reason;
  EXPECT_TRUE(s.performance);
  ASSERT_EQ(s.project_paths, std::vector<std::string>{"strum.sound"});
  // The project is parsed from a string and handed over in memory, one entry for the one path in
  // the score.
  std::vector<j6_project> projects(1);
  ASSERT_TRUE(parse_project("zone.2.role 1\nzone.2.attack 100\n", &projects[0], &err)) << err.reason;

  // Static storage starts zeroed, padding included, which the whole-struct comparisons at the end
  // rely on.
  static j6_engine played, direct;
  static j6_performance perf_played, perf_direct;
  FILE* lines = std::tmpfile();
  const play_totals t =
      play_score(s, &played, play_setup{j6_render_stereo, &perf_played, &projects}, lines, nullptr);
  std::fclose(lines);

  j6_reset(&direct);
  j6_performance_init(&perf_direct);
  std::vector<int16_t> all;
  // The last block may be short: 1000 frames by 96 give ten full blocks and one of 40. Only its 2
  // * n samples are kept, since the rest of the buffer is stale.
  auto render_blocks = [&](uint32_t frames, uint32_t block) {
    std::vector<int16_t> pcm(2 * static_cast<size_t>(block));
    for (uint32_t done = 0; done < frames; done += block) {
      const uint32_t n = std::min(block, frames - done);
      j6_performance_render(&perf_direct, &direct, pcm.data(), n);
      all.insert(all.end(), pcm.begin(), pcm.begin() + 2 * n);
    }
  };
  ASSERT_EQ(j6_project_apply(&projects[0], &perf_direct, &direct), 1);
  j6_performance_keys(&perf_direct, &direct, 1u << 20);
  // A mask holds all keys down, bit n for key n, so the second press repeats bit 20.
  j6_performance_keys(&perf_direct, &direct, 1u << 20 | 1u << 7);
  render_blocks(1000, 96);
  j6_shift_octave(&perf_direct, &direct, -1, perf_direct.held_mask);
  render_blocks(2000, 512);
  // The new mask replaces the old one, dropping key 20. 0x91 holds keys 0, 4 and 7; releasing 4
  // clears 0x10 and leaves 0x81.
  j6_performance_keys(&perf_direct, &direct, 0x91);
  j6_performance_keys(&perf_direct, &direct, 0x81);
  // The score gives no block size here, so the default of 256 applies.
  render_blocks(3000, 256);
  j6_performance_keys(&perf_direct, &direct, 0);
  render_blocks(500, 7);

  EXPECT_EQ(t.frames, all.size() / 2);
  EXPECT_EQ(t.pcm_hash, fnv1a64_bytes(all.data(), 2 * all.size()));
  // A result equal to the size means that no byte differs.
  EXPECT_EQ(first_difference(played, direct), sizeof played);
  // 1000 + 2000 + 3000 + 500 frames.
  EXPECT_EQ(perf_played.now, 6500u);
  EXPECT_EQ(std::memcmp(&perf_played, &perf_direct, sizeof perf_played), 0);
}

TEST(J6playPerformance, PrintedScoreReadsBackToTheSameCommands) {
  const char* text = "# keys\n\nkeys 0x91 # three\npress 3\nrelease 3\noctave -4\noctave 0x7F\nproject a.sound\n"
                     "swell 90\non 60 0\nset rock_mix 0x7fff\nrender 10\n";
  score s, back;
  score_error err;
  ASSERT_TRUE(parse_score(text, &s, &err)) << err.reason;
  const std::string printed = print_score(s);
  // Numbers come back in decimal and omitted arguments with their defaults. The comment line turns
  // into a blank one, which keeps the later line numbers equal.
  EXPECT_EQ(printed, "\n\nkeys 145\npress 3\nrelease 3\noctave -4\noctave 127\nproject a.sound\nswell 90\non 60 0 100 0\n"
                     "set rock_mix 32767\nrender 10 256\n");
  ASSERT_TRUE(parse_score(printed, &back, &err)) << err.reason;
  ASSERT_EQ(back.commands.size(), s.commands.size());
  for (size_t i = 0; i < s.commands.size(); ++i) {
    EXPECT_EQ(back.commands[i].op, s.commands[i].op) << i;
    EXPECT_EQ(back.commands[i].line, s.commands[i].line) << i;
    for (int a = 0; a < 4; ++a) EXPECT_EQ(back.commands[i].arg[a], s.commands[i].arg[a]) << i;
  }
  EXPECT_EQ(back.project_paths, s.project_paths);

  struct bad_case {
    const char* text;
    const char* reason;
  };
  // The numeric range cases sit one step outside their limits, such as 27 for 0..26 and
  // 0x100000000 for a 32-bit mask.
  for (const bad_case& c : {bad_case{"press 27", "key '27' does not fit in 0..26"},
                            {"release", "missing argument: usage: release KEY"},
                            {"octave -129", "delta '-129' does not fit in -128..127"},
                            {"octave +1", "delta '+1' is not a number"},
                            {"keys 0x100000000", "mask '0x100000000' does not fit in 0..4294967295"},
                            {"project a b", "extra argument: usage: project FILE"},
                            {"project e\r#", "project path 'e\\x0d' holds a control byte"},
                            {"swell 128", "swell '128' does not fit in 0..127"}}) {
    EXPECT_FALSE(parse_score(c.text, &s, &err)) << c.text;
    EXPECT_EQ(err.reason, c.reason) << c.text;
  }
}

}  // namespace
