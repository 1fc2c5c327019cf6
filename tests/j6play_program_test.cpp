// The j6play program end to end: one example score played by the program
// must print the hashes, and write the WAV samples and the engine record,
// that the same steps give when the engine is driven directly; its files
// appear whole or not at all, and its errors have their exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "j6play_program_rig.h"
#include "score.h"

namespace {

// What examples/rock-space.txt does, written out as engine calls.
struct direct_play {
  j6_engine e;
  std::vector<int16_t> all;
  std::string lines;

  void render_line(unsigned line, uint32_t frames) {
    const std::vector<int16_t> pcm = render(&e, frames, 256);
    all.insert(all.end(), pcm.begin(), pcm.end());
    char buf[128];
    std::snprintf(buf, sizeof buf, "render %u %u pcm=%016llx state=%016llx\n", line, frames,
                  static_cast<unsigned long long>(fnv1a64_bytes(pcm.data(), 2 * pcm.size())),
                  static_cast<unsigned long long>(state_hash(e)));
    lines += buf;
  }

  void play_rock_space() {
    j6_reset(&e);
    e.rock = 1;
    e.rock_mix = 0x7fff;
    e.drive = 75;
    e.gain = 70;
    e.tone = 55;
    e.cabinet = 80;
    e.percussion_on = 0;
    e.rotor_fast = 1;
    e.delay_mix = 45;
    e.delay_time = 90;
    e.delay_feedback = 60;
    e.delay_tone = 50;
    e.reverb_type = 4;
    e.reverb_mix = 50;
    e.reverb_decay = 75;
    e.reverb_damp = 40;
    j6_drawbar(&e, 0, 0, 8);
    j6_drawbar(&e, 0, 1, 8);
    j6_drawbar(&e, 0, 2, 8);
    j6_drawbar(&e, 0, 3, 8);
    j6_drawbar(&e, 0, 5, 6);
    for (uint8_t n : {45, 52, 57}) j6_note_on_tagged(&e, n, 0, 120, 1);
    render_line(31, 22050);
    j6_note_off_tagged(&e, 1);
    render_line(33, 22050);
    for (uint8_t n : {47, 54, 59}) j6_note_on_tagged(&e, n, 0, 120, 2);
    render_line(38, 33075);
    j6_note_off_tagged(&e, 2);
    render_line(40, 132300);
    char buf[128];
    std::snprintf(buf, sizeof buf, "total frames=%zu pcm=%016llx state=%016llx\n", all.size() / 2,
                  static_cast<unsigned long long>(fnv1a64_bytes(all.data(), 2 * all.size())),
                  static_cast<unsigned long long>(state_hash(e)));
    lines += buf;
  }
};

TEST_F(J6playProgram, ExampleMatchesTheEngineDrivenDirectly) {
  static direct_play want;
  want.play_rock_space();
  const std::string example = std::string(J6_EXAMPLES_DIR) + "/rock-space.txt";
  const fs::path wav = dir / "out.wav", state = dir / "state.bin";

  run_result r = run("--variant A " + q(example) + " -o " + q(wav) + " --state-out " + q(state));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, want.lines);
  EXPECT_EQ(r.err, "");

  const std::string w = slurp(wav);
  const uint32_t data_bytes = static_cast<uint32_t>(2 * want.all.size());
  ASSERT_EQ(w.size(), 44 + size_t{data_bytes});
  EXPECT_EQ(w.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(w, 4), 36 + data_bytes);
  EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(w, 16), 16u);     // format chunk size
  EXPECT_EQ(le16(w, 20), 1u);      // integer PCM
  EXPECT_EQ(le16(w, 22), 2u);      // channels
  EXPECT_EQ(le32(w, 24), 44100u);  // sample rate
  EXPECT_EQ(le32(w, 28), 176400u); // bytes per second
  EXPECT_EQ(le16(w, 32), 4u);      // bytes per frame
  EXPECT_EQ(le16(w, 34), 16u);     // bits per sample
  EXPECT_EQ(w.substr(36, 4), "data");
  EXPECT_EQ(le32(w, 40), data_bytes);
  bool samples_equal = true;
  for (size_t i = 0; i < want.all.size() && samples_equal; ++i)
    samples_equal = static_cast<int16_t>(le16(w, 44 + 2 * i)) == want.all[i];
  EXPECT_TRUE(samples_equal) << "WAV samples differ from the directly rendered PCM";

  const std::string rec = slurp(state);
  ASSERT_EQ(rec.size(), sizeof(j6_engine));
  EXPECT_EQ(rec.compare(0, rec.size(), reinterpret_cast<const char*>(&want.e), sizeof(j6_engine)), 0);

  // The default, fastest variant prints the same lines.
  r = run(q(example));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, want.lines);
}

TEST_F(J6playProgram, MalformedScoreWritesNothing) {
  const fs::path score = write_score("on 60 0\nrender 100\nset drive 300\nrender 100\n");
  const fs::path wav = dir / "out.wav";
  run_result r = run(q(score) + " -o " + q(wav));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");  // nothing was rendered
  EXPECT_EQ(r.err, score.string() + ":3: drive '300' does not fit in 0..255\n");
  EXPECT_TRUE(leftovers().empty());

  // An existing file of that name is left as it was.
  std::ofstream(wav, std::ios::binary) << "keep";
  r = run(q(score) + " -o " + q(wav));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(slurp(wav), "keep");
  EXPECT_EQ(leftovers(), std::vector<std::string>{"out.wav"});
}

TEST_F(J6playProgram, ErrorsAndTheirExitStatuses) {
  const fs::path score = write_score("on 60 0\nrender 10\n");
  const std::string s = q(score);
  // Two u32 renders are more frames than a WAV size field can count.
  const std::string too_long = q(write_score("render 0xFFFFFFFF 65536\nrender 0xFFFFFFFF 65536\n", "long.txt"));
  struct error_case {
    std::string args;
    int status;
    const char* says;
  };
  const error_case cases[] = {
      {s + " -o " + q(dir / "missing" / "out.wav"), 1, "cannot write"},
      {s + " --state-out " + q(dir / "missing" / "state.bin"), 1, "cannot write"},
      {q(dir / "absent.txt"), 1, "cannot read"},
      {too_long + " -o " + q(dir / "out.wav"), 2, "more than one WAV file holds"},
      {"--variant Z " + s, 2, "render variant 'Z' is not built into this program"},
      {"--variant " + s, 2, "no score given"},
      {"", 2, "no score given"},
      {s + " " + s, 2, "only one score"},
      {"--loud " + s, 2, "unknown option --loud"},
      {s + " -o", 2, "-o needs a file name"},
  };
  for (const error_case& c : cases) {
    const run_result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n  stderr: " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_TRUE(leftovers().empty()) << c.args;
  }
}

// Inputs that are not a score file, and outputs that cannot be written,
// are refused before anything is rendered, and nothing is left behind.
TEST_F(J6playProgram, RefusesWhatIsNotARegularScoreOrAWritableOutput) {
  const fs::path score = write_score("on 60 0\nrender 10\n");
  const std::string s = q(score);
  const fs::path link = dir / "link.txt";
  fs::create_symlink(score, link);
  const fs::path folder = dir / "folder.txt";
  fs::create_directory(folder);
  const fs::path fifo = dir / "fifo.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // One byte over the limit, as a sparse file: refused on its size.
  const fs::path big = dir / "big.txt";
  std::ofstream(big, std::ios::binary).close();
  fs::resize_file(big, kScoreMaxBytes + 1);
  const std::string limit = "larger than the limit of " + std::to_string(kScoreMaxBytes) + " bytes";
  struct refusal {
    std::string args, before;
    int status;
    std::string says;
  };
  const refusal cases[] = {
      {q(folder), "", 1, "cannot read " + folder.string() + ": it is a directory"},
      {q(fifo), "", 1, "cannot read " + fifo.string() + ": not a regular file"},  // and does not wait for a writer
      {"/dev/null", "", 1, "cannot read /dev/null: not a regular file"},
      {q(big), "", 2, big.string() + " is " + limit},
      // Standard input is read only up to one byte past the limit.
      {"- <" + q(big), "", 2, "standard input is " + limit},
      {"-", "head -c " + std::to_string(kScoreMaxBytes + 1) + " /dev/zero | ", 2, "standard input is " + limit},
      {q(dir / "sc\x1b[2Jore\n.txt"), "", 1, "cannot read " + dir.string() + "/sc\\x1b[2Jore\\x0a.txt: No such file or directory"},
      {s + " -o " + q(folder), "", 1, "cannot write " + folder.string() + ": it is a directory"},
      {s + " --state-out " + q(folder), "", 1, "cannot write " + folder.string() + ": it is a directory"},
      {s + " -o /dev/null", "", 1, "cannot write /dev/null: not a regular file"},
      // An output over the score, or two outputs of one name.
      {s + " -o " + s, "", 2, "-o " + score.string() + " names the score"},
      {s + " --state-out " + q(link), "", 2, "--state-out " + link.string() + " names the score"},
      {s + " -o " + q(dir / "out.wav") + " --state-out " + q(folder / ".." / "out.wav"), "", 2,
       "-o " + (dir / "out.wav").string() + " names the --state-out file"},
  };
  for (const refusal& c : cases) {
    const run_result r = run(c.args, c.before);
    EXPECT_EQ(r.status, c.status) << c.before << c.args;
    EXPECT_EQ(r.err, "j6play: " + c.says + "\n") << c.before << c.args;
    EXPECT_EQ(r.out, "") << c.before << c.args;
    EXPECT_TRUE(leftovers().empty()) << c.before << c.args;
  }
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A write that fails after the render: the WAV file is complete when the
  // record fails (56388 bytes, over a limit of 32 blocks of 512 or 1024
  // bytes, whichever the shell counts in), and it does not appear either.
  const run_result r = run(s + " -o " + q(dir / "out.wav") + " --state-out " + q(dir / "state.bin"), "ulimit -f 32; ");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "j6play: cannot write " + (dir / "state.bin").string() + ": File too large\n");
  EXPECT_TRUE(leftovers().empty());

  // An existing output this user may not write is left as it was (root may
  // write any file, so there is nothing to refuse then).
  if (geteuid() != 0) {
    const fs::path wav = dir / "out.wav";
    std::ofstream(wav, std::ios::binary) << "keep";
    fs::permissions(wav, fs::perms::owner_read);
    const run_result r = run(s + " -o " + q(wav));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "j6play: cannot write " + wav.string() + ": Permission denied\n");
    EXPECT_EQ(slurp(wav), "keep");
    EXPECT_EQ(leftovers(), std::vector<std::string>{"out.wav"});
  }
}

TEST_F(J6playProgram, ReadsTheScoreFromStandardInput) {
  const fs::path score = write_score("render 3 2\n");
  const run_result from_file = run(q(score));
  const run_result from_stdin = run("- <" + q(score));
  ASSERT_EQ(from_stdin.status, 0) << from_stdin.err;
  EXPECT_EQ(from_stdin.out, from_file.out);
}

}  // namespace
