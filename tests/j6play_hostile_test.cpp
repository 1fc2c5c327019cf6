// The player and the project tool as a careless or hostile user meets
// them: a map of duplicates, songs of days, outputs over inputs (standard
// input included), links, long names, standard output full, closed or
// gone, records of the wrong size, paths no plain token can hold, signals
// in the middle of a render.  Every case has its message and exit status
// and leaves the user's files as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "address_sanitizer.h"
#include "hostile_files.h"
#include "j6play_program_rig.h"
#include "j6_performance.h"
#include "midi_file.h"
#include "midi_writer.h"
#include "score.h"
#include "wav.h"

namespace {

using J6playHostile = J6playProgram;

const std::string j6play = program_command(J6PLAY_PATH);
const std::string j6project = program_command(J6PROJECT_PATH);

// Runs a shell line; its standard error is returned, its standard output
// goes where the line sends it (to /dev/null when it does not say).
run_result sh(const fs::path& dir, const std::string& line) {
  const fs::path err = dir / "stderr";
  const std::string cmd = "(" + line + ") 2>" + q(err);
  const int rc = std::system(cmd.c_str());
  run_result r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, "", slurp(err)};
  fs::remove(err);
  return r;
}

// A song whose one note ends `ticks` later, at 96 ticks a quarter and
// 120 beats a minute (229.6875 frames a tick): 37 bytes can last a day.
std::string song_of(uint32_t ticks) {
  return smf_header(0, 1, 96) +
         smf_chunk("MTrk", smf_event(0, {0x90, 60, 100}) + smf_event(ticks, {0x80, 60, 0}) + smf_end_of_track(0));
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

struct line_case {
  std::string line;  // shell text
  int status;
  std::string err;   // the whole of standard error
};

void run_cases(const fs::path& dir, const std::vector<line_case>& cases) {
  for (const line_case& c : cases) {
    const run_result r = sh(dir, c.line);
    EXPECT_EQ(r.status, c.status) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
  }
}

TEST_F(J6playHostile, EveryRefusalHasItsMessageAndStatusAndKeepsTheFiles) {
  const std::string score_text = "on 60 0\nrender 10\n";
  const fs::path score = write_score(score_text);
  const std::string s = q(score);
  const fs::path dup = write_score("notes 1 upper\ncc 1 12 drawbar.upper.1\ncc 1 12 drawbar.lower.1\n", "dup-map.txt");
  write_score(song_of(0x00FFFFFF), "weeks.mid.txt");  // .txt: kept out of leftovers()
  const fs::path weeks = dir / "weeks.mid.txt";
  write_score(song_of(2 * 60 * 192), "two-minutes.mid.txt");  // 192 ticks a second
  const fs::path two = dir / "two-minutes.mid.txt";
  const std::string record_text = "drive 40\n";
  const fs::path sound = write_score(record_text, "sound.txt");
  ASSERT_EQ(sh(dir, j6project + " make " + q(sound) + " -o " + q(dir / "rec.j6p")).status, 0);
  const std::string record = slurp(dir / "rec.j6p");
  fs::remove(dir / "rec.j6p");
  ASSERT_EQ(record.size(), sizeof(j6_project));
  write_score(record.substr(0, 123), "short-rec.txt");
  write_score(record + "x", "long-rec.txt");
  std::string bad_magic = record;
  bad_magic[3] = '7';
  write_score(bad_magic, "magic-rec.txt");

  run_cases(dir, {
      {j6play + " --midi-map " + q(dup), 2, dup.string() + ":3: channel 1 controller 12 is already mapped on line 2\n"},
      {j6play + " --midi " + q(weeks), 2,
       "j6play: " + weeks.string() + " lasts 3853516570 frames (1456 minutes), more than the limit of 60 minutes "
       "(--max-minutes raises it)\n"},
      {j6play + " --midi --max-minutes 1 " + q(two), 2,
       "j6play: " + two.string() + " lasts 5292000 frames (2 minutes), more than the limit of 1 minutes "
       "(--max-minutes raises it)\n"},
      {j6play + " --midi --max-minutes 2 --print-score " + q(two) + " >/dev/null", 0, ""},
      // Outputs over inputs: standard input included when it is the file.
      {j6play + " - -o " + s + " <" + s, 2, "j6play: -o " + score.string() + " names the score\n"},
      {j6play + " - --save-project " + s + " <" + s, 2, "j6play: --save-project " + score.string() + " names the score\n"},
      {j6play + " " + s + " -o - --state-out -", 2, "j6play: only one output can be standard output (-)\n"},
      // Standard output that cannot be written.
      {j6play + " " + s + " >/dev/full", 1, "j6play: cannot write standard output: No space left on device\n"},
      {j6play + " " + s + " >&-", 1, "j6play: cannot write standard output: Bad file descriptor\n"},
      {j6play + " --print-score " + s + " >/dev/full", 1, "j6play: cannot write standard output: No space left on device\n"},
      {j6play + " --midi-map >/dev/full", 1, "j6play: cannot write standard output: No space left on device\n"},
      {j6play + " --help >/dev/full", 1, "j6play: cannot write standard output: No space left on device\n"},
      {j6play + " --version >&-", 1, "j6play: cannot write standard output: Bad file descriptor\n"},
      // --project: unreadable is 1, not a record of the right size 2.
      {j6play + " --project " + q(dir / "absent.j6p") + " " + s, 1,
       "j6play: --project: cannot read " + (dir / "absent.j6p").string() + ": No such file or directory\n"},
      {j6play + " --project " + q(dir / "short-rec.txt") + " " + s, 2,
       "j6play: project " + (dir / "short-rec.txt").string() + " refused: 123 bytes, not a 124-byte project record\n"},
      {j6play + " --project " + q(dir / "long-rec.txt") + " " + s, 2,
       "j6play: project " + (dir / "long-rec.txt").string() + " refused: 125 bytes, not a 124-byte project record\n"},
      {j6play + " --project " + q(dir / "magic-rec.txt") + " " + s, 2,
       "j6play: project " + (dir / "magic-rec.txt").string() + " refused: not a valid project record: magic is not JJP6\n"},
  });
  // --max-minutes 0 is a usage error naming the value.
  EXPECT_NE(sh(dir, j6play + " --max-minutes 0 " + s).err.find("--max-minutes takes 1..1440, not 0"), std::string::npos);
  EXPECT_EQ(slurp(score), score_text);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(J6playHostile, OutputsFollowLinksFitLongNamesAndGoToStandardOutput) {
  const fs::path score = write_score("on 60 0\nrender 1000\n");
  const std::string s = q(score);
  const run_result want = run(s);
  ASSERT_EQ(want.status, 0) << want.err;

  // -o - : the WAV on standard output with its exact header, the lines on
  // standard error.
  run_result r = sh(dir, j6play + " " + s + " -o - >" + q(dir / "piped"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, want.out);
  const std::string piped = slurp(dir / "piped");
  ASSERT_EQ(piped.size(), kWavHeaderBytes + 4000);
  EXPECT_EQ(le32(piped, 4), 36u + 4000u);
  EXPECT_EQ(le32(piped, 40), 4000u);
  // The same bytes as a file.
  ASSERT_EQ(run(s + " -o " + q(dir / "file.wav")).status, 0);
  EXPECT_EQ(slurp(dir / "file.wav"), piped);
  // A name of standard output is standard output: through a pipe, and
  // when it is the file standard output was sent to (replacing that file
  // would leave the stream writing to one no longer there).
  r = sh(dir, j6play + " " + s + " -o /dev/stdout | cat >" + q(dir / "via-cat"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, want.out);
  EXPECT_EQ(slurp(dir / "via-cat"), piped);
  r = sh(dir, j6play + " " + s + " -o " + q(dir / "same.wav") + " >" + q(dir / "same.wav"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, want.out);
  EXPECT_EQ(slurp(dir / "same.wav"), piped);

  // A link is followed: the file it names is replaced, the link stays.
  std::ofstream(dir / "target.wav") << "old";
  fs::create_symlink("target.wav", dir / "link.wav");
  r = run(s + " -o " + q(dir / "link.wav"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
  EXPECT_EQ(slurp(dir / "target.wav"), piped);

  // A name of 254 bytes leaves no room for a suffix: the temporary name is
  // cut instead.
  const std::string long_name = std::string(250, 'w') + ".wav";
  r = run(s + " -o " + q(dir / long_name));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir / long_name), piped);

  // Standard output gone (its reader closed the pipe): the WAV is still
  // written whole, and the lost lines are an error.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ::close(fds[0]);
  const std::string line = j6play + " " + s + " -o " + q(dir / "kept.wav") + " >&" + std::to_string(fds[1]);
  r = sh(dir, line);
  ::close(fds[1]);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "j6play: cannot write standard output: Broken pipe\n");
  EXPECT_EQ(slurp(dir / "kept.wav"), piped);

  // Help and version on standard output, exit 0.
  r = run("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: j6play", 0), 0u);
  EXPECT_EQ(r.err, "");
  r = run("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("j6play ") + J6_VERSION + "\n");
}

// A new output file has the mode any new file of the user has (0666 less
// the umask); one that is replaced keeps its own.
TEST_F(J6playHostile, OutputModeIsTheUmasksOrTheReplacedFiles) {
  const std::string s = q(write_score("render 10\n"));
  EXPECT_EQ(sh(dir, "umask 022; " + j6play + " " + s + " -o " + q(dir / "new.wav") + " >/dev/null").status, 0);
  EXPECT_EQ(mode_of(dir / "new.wav"), 0644u);
  EXPECT_EQ(sh(dir, "umask 077; " + j6play + " " + s + " -o " + q(dir / "private.wav") + " >/dev/null").status, 0);
  EXPECT_EQ(mode_of(dir / "private.wav"), 0600u);
  fs::permissions(dir / "new.wav", static_cast<fs::perms>(0640));
  EXPECT_EQ(sh(dir, "umask 000; " + j6play + " " + s + " -o " + q(dir / "new.wav") + " >/dev/null").status, 0);
  EXPECT_EQ(mode_of(dir / "new.wav"), 0640u);
}

// A signal in the middle of a long render: the old file stays as it was
// and no temporary file is left.
TEST_F(J6playHostile, SignalsDuringARenderLeaveNoTemporaryFile) {
  const std::string s = q(write_score("on 60 0\nrender 0xFFFFFFF 65536\n"));
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    std::ofstream(dir / "keep.wav") << "keep";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A shell's background job ignores SIGINT: start the program
      // directly, as a foreground command would be.
      const std::string line = "exec " + j6play + " " + s + " -o " + q(dir / "keep.wav") + " >/dev/null";
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Wait for the temporary file, then send the signal.
    bool started = false;
    for (int i = 0; i < 2000 && !started; ++i) {
      for (const auto& entry : fs::directory_iterator(dir))
        started = started || entry.path().filename().string().rfind("keep.wav.tmp-", 0) == 0;
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(started) << "no temporary file appeared";
    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ", status " << status;
    EXPECT_EQ(slurp(dir / "keep.wav"), "keep") << sig;
    EXPECT_EQ(leftovers(), std::vector<std::string>{"keep.wav"}) << "signal " << sig;
  }
}

TEST_F(J6playHostile, PrintedScoresReadBackWhateverTheProjectPaths) {
  for (const char* folder : {"my dir", "h#sh", "back\\slash", "x\\x41"}) {
    fs::create_directory(dir / folder);
    std::ofstream(dir / folder / "a sound.txt") << "drive 30\n";
  }
  const fs::path score = write_score(
      "project my\\x20dir/a\\x20sound.txt\n"
      "render 100\n"
      "project h\\x23sh/a\\x20sound.txt # the # is escaped\n"
      "render 100\n"
      "project back\\\\slash/a\\x20sound.txt\n"
      "project x\\\\x41/a\\x20sound.txt\n"
      "render 100\n");
  const run_result played = run(q(score));
  ASSERT_EQ(played.status, 0) << played.err;
  const run_result printed = run("--print-score " + q(score));
  ASSERT_EQ(printed.status, 0) << printed.err;
  std::ofstream(dir / "printed.txt") << printed.out;
  const run_result again = run("- <" + q(dir / "printed.txt"));
  EXPECT_EQ(again.status, 0) << again.err << printed.out;
  EXPECT_EQ(again.out, played.out);
  // And through --project, for a MIDI file's printed score too.
  const fs::path song = write_score(song_of(96), "song.mid");
  const std::string p = q(dir / "my dir" / "a sound.txt");
  const run_result direct = run("--project " + p + " " + q(song));
  ASSERT_EQ(direct.status, 0) << direct.err;
  const run_result midi_printed = run("--print-score --project " + p + " " + q(song));
  ASSERT_EQ(midi_printed.status, 0) << midi_printed.err;
  std::ofstream(dir / "midi-printed.txt") << midi_printed.out;
  EXPECT_EQ(run("- <" + q(dir / "midi-printed.txt")).out, direct.out);
  // A broken escape is refused on its line, named by its file (escaped as
  // any name in a message) or as standard input.
  const fs::path bad_score = write_score("render 1\nproject a\\q\n", "bad\tscore.txt");
  const std::string says = ":2: project path 'a\\\\q': a backslash starts \\\\ or \\xNN\n";
  const run_result bad = run(q(bad_score));
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, (dir / "bad\\x09score.txt").string() + says);
  const run_result piped = run("- < " + q(bad_score));
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.err, "standard input" + says);
}

TEST_F(J6playHostile, TheDensestSongsPrintedScoreReadsBack) {
#if J6_ADDRESS_SANITIZER
  // AddressSanitizer's 32-bit shadow does not cover the high addresses at
  // which qemu-user places the guest's large blocks: its own check fails
  // there and its report hangs.  The emulator without sanitizers and the
  // sanitizers without the emulator both run this.
  if (!std::string(J6PLAY_RUNNER).empty()) GTEST_SKIP() << "AddressSanitizer under an emulator";
#endif
  // The densest ordinary song the reader takes, 4 MiB of notes one tick
  // apart: its printed score fits the score reader's limit and reads back.
  std::string notes = smf_event(0, {0x90, 60, 100});
  for (uint32_t n = 0; notes.size() + 8 < kMidiFileMaxBytes - 22; ++n)
    notes += smf_event(1, {static_cast<uint8_t>(n % 128), static_cast<uint8_t>((n / 128) % 2 == 0 ? 100 : 0)});
  const fs::path dense = write_score(smf_header(0, 1, 960) + smf_chunk("MTrk", notes + smf_end_of_track(0)), "dense.mid");
  const run_result dense_printed = run("--print-score " + q(dense));
  ASSERT_EQ(dense_printed.status, 0) << dense_printed.err;
  EXPECT_GT(dense_printed.out.size(), 7 * fs::file_size(dense));
  EXPECT_LE(dense_printed.out.size(), kScoreMaxBytes);
  std::ofstream(dir / "dense-printed.txt") << dense_printed.out;
  const run_result reread = run("--print-score - <" + q(dir / "dense-printed.txt"));
  EXPECT_EQ(reread.status, 0) << reread.err;
  // Short of memory, it is refused with a message instead of an abort (the
  // sanitizers' and an emulator's own reservations need no such limit).
#if !J6_ADDRESS_SANITIZER
  if (std::string(J6PLAY_RUNNER).empty()) {
    const run_result starved = run("--print-score " + q(dense), "ulimit -v 60000; ");
    EXPECT_EQ(starved.status, 1);
    EXPECT_EQ(starved.err, "j6play: out of memory\n");
  }
#endif
}

TEST_F(J6playHostile, ProjectToolRefusalsAndStandardOutput) {
  const std::string text = "drive 40\n";
  const fs::path js = write_score(text, "js.txt");
  fs::create_hard_link(js, dir / "hard.txt");
  ASSERT_EQ(sh(dir, j6project + " make " + q(js) + " -o " + q(dir / "rec.j6p")).status, 0);
  const std::string record = slurp(dir / "rec.j6p");
  write_score(record.substr(0, 123), "short.txt");
  const std::string r = q(dir / "rec.j6p");
  const auto [folder, fifo, big] = make_hostile_files(dir, 64 * 1024 + 1, ".txt");
  run_cases(dir, {
      {j6project + " show " + q(folder), 1, "j6project: cannot read " + folder.string() + ": it is a directory\n"},
      {j6project + " show " + q(fifo), 1, "j6project: cannot read " + fifo.string() + ": not a regular file\n"},
      {j6project + " make " + q(fifo) + " -o " + q(dir / "new.j6p"), 1,
       "j6project: cannot read " + fifo.string() + ": not a regular file\n"},
      {j6project + " show " + q(big), 2, "j6project: " + big.string() + " is larger than the limit of 65536 bytes\n"},
      {j6project + " make " + q(js) + " -o " + q(js), 2, "j6project: -o " + js.string() + " names the text\n"},
      {j6project + " make " + q(js) + " -o " + q(dir / "hard.txt"), 2,
       "j6project: -o " + (dir / "hard.txt").string() + " names the text\n"},
      {j6project + " make - -o " + q(js) + " <" + q(js), 2, "j6project: -o " + js.string() + " names the text\n"},
      {j6project + " make " + q(js) + " -o " + q(dir), 1, "j6project: cannot write " + dir.string() + ": it is a directory\n"},
      {j6project + " show " + q(dir / "short.txt"), 2,
       "j6project: " + (dir / "short.txt").string() + " is 123 bytes, not a 124-byte project record\n"},
      {j6project + " show " + r + " >/dev/full", 1, "j6project: cannot write standard output: No space left on device\n"},
      {j6project + " show " + r + " >&-", 1, "j6project: cannot write standard output: Bad file descriptor\n"},
      {j6project + " --help >/dev/full", 1, "j6project: cannot write standard output: No space left on device\n"},
  });
  for (const std::string& args : {std::string("show"), "show " + r + " " + r}) {
    const run_result u = sh(dir, j6project + " " + args);
    EXPECT_EQ(u.status, 2) << args;
    EXPECT_EQ(u.err.rfind(args == "show" ? "j6project: show needs a FILE\nusage:" : "j6project: show reads one FILE\nusage:", 0),
              0u) << u.err;
  }
  EXPECT_EQ(slurp(js), text);
  // -o - writes the record to standard output.
  run_result out = run("make " + q(js) + " -o -", "", J6PROJECT_PATH);
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, record);
  out = run("--version", "", J6PROJECT_PATH);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out, std::string("j6project ") + J6_VERSION + "\n");
  out = run("--help", "", J6PROJECT_PATH);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out.rfind("usage: j6project", 0), 0u);
}

// What a terminal shows of a render of many minutes: the program started
// on a terminal, read until `limit_ms` has passed or `until` has appeared,
// then ended.  Standard output and standard error are both the terminal.
std::string terminal_shows(const std::string& line, const std::string& until, int limit_ms) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  EXPECT_GE(pid, 0);
  if (pid < 0) return "";
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + line).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  const auto start = std::chrono::steady_clock::now();
  while (seen.find(until) == std::string::npos) {
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (waited >= limit_ms) break;
    pollfd pfd{master, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(limit_ms - waited)) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ::close(master);
  return seen;
}

// A render that takes more than a second shows how far it is on a
// terminal; --quiet shows nothing at all.
TEST_F(J6playHostile, ALongRenderShowsItsProgressOnATerminalUnlessQuiet) {
  const std::string s = q(write_score("on 60 0\nrender 0xFFFFFFF 65536\n"));
  const std::string shown = terminal_shows(j6play + " " + s, " s rendered (", 120000);
  EXPECT_NE(shown.find("j6play: "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" of 6086 s rendered ("), std::string::npos) << shown;
  // Past the first second a quiet run has had time to show a line.
  EXPECT_EQ(terminal_shows(j6play + " --quiet " + s, " s rendered (", 3000), "");
}

}  // namespace
