// The player on the device's block schedule (`j6play --blocks N`): against
// a plain rendering of the rule written out here (calls of N frames from
// frame 0, each command carried out before the first block that starts at
// or after its frame) on randomised scores, and against the player's own
// default when the score already keeps to the grid.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "block_schedule.h"
#include "j6play_program_rig.h"
#include "fnv.h"
#include "j6_engine.h"
#include "player.h"
#include "score.h"
#include "swell.h"
#include "wav.h"
#include "xorshift32.h"

namespace {

score parsed(const std::string& text) {
  score s;
  score_error err;
  EXPECT_TRUE(parse_score(text, &s, &err)) << "line " << err.line << ": " << err.reason;
  return s;
}

// play_score's total and its printed lines.
struct played {
  play_totals totals;
  std::string lines;
};
played play(const score& s, uint32_t blocks) {
  static j6_engine e;
  static j6_performance perf;
  FILE* f = std::tmpfile();
  played p;
  p.totals = play_score(s, &e, play_setup{j6_render_stereo, &perf, nullptr, blocks}, f, nullptr);
  std::rewind(f);
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) p.lines += buf;
  std::fclose(f);
  return p;
}

// The rule itself: each command's frame, its block start, then blocks of N
// with every command due carried out before its block.
uint64_t plain_schedule_hash(const score& s, uint32_t n) {
  struct timed {
    uint64_t at;
    const score_command* c;
  };
  std::vector<timed> cmds;
  uint64_t t = 0;
  for (const score_command& c : s.commands) {
    if (c.op == score_op::render) t += c.arg[0];
    else cmds.push_back({block_start_for(t, n), &c});
  }
  static j6_engine e;
  j6_reset(&e);
  swell_stage swell;
  swell_init(&swell);
  std::vector<int16_t> pcm(2 * n);
  std::vector<uint8_t> bytes(4 * n);
  uint64_t h = kFnv64Basis;
  size_t next = 0;
  for (uint64_t start = 0; start < s.total_frames; start += n) {
    for (; next < cmds.size() && cmds[next].at <= start; ++next) {
      if (cmds[next].c->op == score_op::swell) swell_set_pedal(&swell, static_cast<uint8_t>(cmds[next].c->arg[0]));
      else apply_score_command(&e, *cmds[next].c);
    }
    j6_render_stereo(&e, pcm.data(), n);
    swell_process(&swell, pcm.data(), n);
    const uint64_t keep = s.total_frames - start < n ? s.total_frames - start : n;
    wav_samples_le(pcm.data(), 2 * keep, bytes.data());
    h = fnv1a64(h, bytes.data(), 4 * keep);
  }
  return h;
}

// A score of notes, drawbar moves, settings, panics and pedal moves
// between renders of random lengths (0 included) and random BLOCKs, which
// the schedule ignores.
std::string random_score(uint32_t seed) {
  uint32_t x = seed;
  std::string s;
  for (int i = 0; i < 60; ++i) {
    switch (xorshift32(x) % 7) {
      case 0:
      case 1:
        s += "on " + std::to_string(36 + xorshift32(x) % 48) + " " + std::to_string(xorshift32(x) % 3) + " 100 " +
             std::to_string(1 + xorshift32(x) % 6) + "\n";
        break;
      case 2: s += "offtag " + std::to_string(1 + xorshift32(x) % 6) + "\n"; break;
      case 3:
        s += "drawbar " + std::to_string(xorshift32(x) % 3) + " " + std::to_string(xorshift32(x) % 9) + " " +
             std::to_string(xorshift32(x) % 9) + "\n";
        break;
      case 4: s += "set drive " + std::to_string(xorshift32(x) % 101) + "\n"; break;
      case 5: s += xorshift32(x) % 8 == 0 ? "panic\n" : "swell " + std::to_string(xorshift32(x) % 128) + "\n"; break;
      default: break;
    }
    s += "render " + std::to_string(xorshift32(x) % 400) + " " + std::to_string(1 + xorshift32(x) % 300) + "\n";
  }
  return s + "render 700\n";
}

TEST(J6playBlocks, RandomScoresPlayTheScheduleRule) {
  for (uint32_t seed = 1; seed <= 12; ++seed)
    for (uint32_t n : {1u, 16u, J6_BLOCK_FRAMES, 100u}) {
      const score s = parsed(random_score(seed * 7919));
      EXPECT_EQ(play(s, n).totals.pcm_hash, plain_schedule_hash(s, n)) << "seed " << seed << ", blocks of " << n;
    }
}

// A score whose events already stand on block starts and whose renders are
// calls of 64 from there: the default player makes the same calls.
TEST(J6playBlocks, AScoreOnTheGridPlaysAsWithoutTheSchedule) {
  const score s = parsed(
      "on 60 0 100 1\nrender 640 64\ndrawbar 0 4 8\nset drive 70\non 67 0 100 2\nrender 128 64\n"
      "offtag 1\nrender 1280 64\npanic\nrender 192 64\n");
  const played grid = play(s, 64), plain = play(s, 0);
  EXPECT_EQ(grid.totals.pcm_hash, plain.totals.pcm_hash);
  EXPECT_EQ(grid.totals.state_hash, plain.totals.state_hash);
  EXPECT_EQ(grid.lines, plain.lines);
}

// One frame off the grid moves a command to the next block start; one
// frame short of it makes no difference.
TEST(J6playBlocks, ACommandActsAtTheFirstBlockStartAtOrAfterIt) {
  // The note after `before` frames, 1128 frames in all.
  const auto total = [](uint32_t before) {
    return play(parsed("render " + std::to_string(before) + "\non 60 0 100 1\nrender " +
                       std::to_string(1128 - before) + "\n"),
                64)
        .totals.pcm_hash;
  };
  EXPECT_EQ(total(65), total(128));
  EXPECT_EQ(total(127), total(128));
  EXPECT_NE(total(64), total(65));
}

// A line's state= is the engine after the block holding its last frame;
// a line of 0 frames renders nothing; frames past the end are no output.
TEST(J6playBlocks, LinesReportTheBlocksTheyEndIn) {
  const score s = parsed("on 60 0 100 1\nrender 10\nrender 0\nrender 60\n");
  const played p = play(s, 64);
  EXPECT_EQ(p.totals.frames, 70u);
  static j6_engine e;
  j6_reset(&e);
  j6_note_on_tagged(&e, 60, 0, 100, 1);
  int16_t pcm[2 * 128];
  j6_render_stereo(&e, pcm, 64);
  const uint64_t after_one = fnv1a64(kFnv64Basis, &e, sizeof e);
  j6_render_stereo(&e, pcm + 128, 64);
  const uint64_t after_two = fnv1a64(kFnv64Basis, &e, sizeof e);
  uint8_t bytes[4 * 128];
  wav_samples_le(pcm, 2 * 70, bytes);
  char want[512];
  std::snprintf(want, sizeof want,
                "render 2 10 pcm=%016llx state=%016llx\nrender 3 0 pcm=%016llx state=%016llx\n"
                "render 4 60 pcm=%016llx state=%016llx\ntotal frames=70 pcm=%016llx state=%016llx\n",
                static_cast<unsigned long long>(fnv1a64(kFnv64Basis, bytes, 40)),
                static_cast<unsigned long long>(after_one), static_cast<unsigned long long>(kFnv64Basis),
                static_cast<unsigned long long>(after_one),
                static_cast<unsigned long long>(fnv1a64(kFnv64Basis, bytes + 40, 240)),
                static_cast<unsigned long long>(after_two),
                static_cast<unsigned long long>(fnv1a64(kFnv64Basis, bytes, 280)),
                static_cast<unsigned long long>(after_two));
  EXPECT_EQ(p.lines, want);
}

// The option as the program takes it: a count of frames in 1..65536,
// written as the other numbers of the host tools are (decimal or 0x-hex),
// and the example song played on it renders the whole song.
TEST_F(J6playProgram, BlocksOptionTakesACountOfFrames) {
  const fs::path score = write_score("on 60 0 100 1\nrender 1000\n");
  for (const char* bad : {"0", "65537", "x", "64x", "-1", "+1", " 1", "0x", "0x10001", ""}) {
    const run_result r = run(std::string("--blocks '") + bad + "' " + q(score));
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--blocks takes 1..65536 frames"), std::string::npos) << bad << ": " << r.err;
  }
  EXPECT_EQ(run("--blocks").status, 2);
  for (const char* good : {"1", "64", "65536", "0x40"}) {
    const run_result r = run(std::string("--blocks ") + good + " " + q(score));
    EXPECT_EQ(r.status, 0) << good << ": " << r.err;
    EXPECT_NE(r.out.find("total frames=1000 "), std::string::npos) << good;
  }
  const run_result song = run("--blocks 64 " + q(fs::path(J6_EXAMPLES_DIR) / "ballad.mid"));
  EXPECT_EQ(song.status, 0) << song.err;
  EXPECT_NE(song.out.find("total frames="), std::string::npos);
}

}  // namespace
