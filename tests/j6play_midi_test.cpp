// j6play with MIDI files, MIDI maps and projects, end to end: a song and
// the score it prints play the same lines in every variant; the example
// song is its generator's output, and its WAV is what the MIDI map gives
// when its events are applied to the engine directly; malformed songs,
// maps and projects are refused before anything is rendered.
#include <algorithm>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "j6play_program_rig.h"
#include "midi_file.h"
#include "midi_map.h"
#include "midi_map_text.h"
#include "midi_score.h"
#include "midi_writer.h"
#include "swell.h"

namespace {

// kSong is built from kExamples, so it must stay below it: objects at namespace scope in one file
// are initialised in the order they are defined.
const std::string kExamples = J6_EXAMPLES_DIR;
const std::string kSong = kExamples + "/ballad.mid";

// Each round plays the song twice: once from the MIDI file, once from the score that --print-score
// writes, piped into a second player that reads it as "-". The second argument of run() is shell
// text put before the command, here the left side of that pipe. Eight rounds in all: four variants
// without a project, then four with one.
TEST_F(J6playProgram, SongAndItsPrintedScorePlayTheSameLinesInEveryVariant) {
  for (const std::string& project : {std::string(), " --project " + q(kExamples + "/ballad.sound")}) {
    std::string first;
    for (const char* v : {"A", "a", "b", "c"}) {
      const std::string variant = std::string("--variant ") + v + project;
      const run_result song = run(variant + " " + q(kSong));
      // A pipeline's status is that of its last command, so printed.status speaks for the player
      // reading "-". The project is named on both sides of the pipe.
      const run_result printed = run(variant + " -", program_command(J6PLAY_PATH) + " --print-score" + project + " " + q(kSong) + " | ");
      ASSERT_EQ(song.status, 0) << song.err;
      ASSERT_EQ(printed.status, 0) << printed.err;
      EXPECT_EQ(printed.out, song.out) << "variant " << v << project;
      // The first variant, A, sets the reference and the other three are held to it. The reference
      // starts empty for each project setting, so output with the project is not compared with
      // output without it.
      if (first.empty()) first = song.out;
      EXPECT_EQ(song.out, first) << "variant " << v << " differs from A" << project;
    }
  }
}

// The comparison is byte for byte, so a change to the generator needs ballad.mid written again
// along with it.
TEST_F(J6playProgram, ExampleSongIsItsGeneratorsOutput) {
  const fs::path out = dir / "ballad.mid";
  ASSERT_EQ(std::system((program_command(J6_MAKE_EXAMPLE_MIDI) + " " + q(out)).c_str()), 0);
  EXPECT_EQ(slurp(out), slurp(kSong)) << "examples/ballad.mid is not what j6_make_example_midi writes";
}

// The song played by the MIDI map on the engine directly, as the plugin
// would: each event's engine calls on its frame, the frames between events
// rendered in blocks of 256 as the score's render lines are, then the tail.
TEST_F(J6playProgram, ExampleSongWavIsTheMapAppliedDirectly) {
  midi_song song;
  midi_error merr;
  ASSERT_TRUE(read_midi_file(slurp(kSong), &song, &merr)) << merr.offset << ": " << merr.reason;
  static midi_map map;
  static midi_state st;
  static j6_engine e;
  midi_map_default(&map);
  midi_state_init(&st, &map);
  j6_reset(&e);
  std::vector<int16_t> all;
  uint64_t at = 0;
  // Renders the frames from `at` up to `end`, runs the swell over them after the engine, and moves
  // `at` on. pcm holds two samples a frame, hence the halved size. `end` must not be below `at`,
  // because the unsigned difference would wrap to a huge count.
  auto render_to = [&](uint64_t end) {
    std::vector<int16_t> pcm = render(&e, static_cast<uint32_t>(end - at), 256);
    swell_process(&st.swell, pcm.data(), static_cast<uint32_t>(pcm.size() / 2));
    all.insert(all.end(), pcm.begin(), pcm.end());
    at = end;
  };
  for (const midi_file_event& ev : song.events) {
    const uint32_t n = midi_translate(&st, &e, ev.bytes, ev.size);
    // An event that gives no actions must not cut the render at its frame: blocks of 256 are
    // counted from the start of each span, so an extra cut would shift the calls away from those
    // of the score's render lines.
    if (n == 0) continue;
    // The frames before the event are rendered first, so that its actions are heard from ev.frame
    // on. Further events on the same frame find `at` already there and render nothing.
    if (ev.frame > at) render_to(ev.frame);
    for (uint32_t i = 0; i < n; ++i) midi_do_action(&st, &e, st.actions[i]);
  }
  render_to(song.end_frame);
  // The tail is a span of its own, since the printed score gives it its own render line; joining
  // it to the one before would move its block boundaries.
  render_to(song.end_frame + kMidiTailFrames);

  const fs::path wav = dir / "out.wav", state = dir / "state.bin";
  const run_result r = run("--variant A " + q(kSong) + " -o " + q(wav) + " --state-out " + q(state));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string w = slurp(wav);
  // all.size() counts samples, not frames: a 44-byte header, then two bytes for each. The length
  // field at byte 40 holds the sample bytes alone.
  ASSERT_EQ(w.size(), 44 + 2 * all.size());
  EXPECT_EQ(le32(w, 40), 2 * all.size());
  // all.size() stands for "no difference found". The loop stops at the first mismatch, so a wrong
  // render gives one message instead of one a sample; sample 7, say, is reported as frame 3.
  size_t first_bad = all.size();
  for (size_t i = 0; i < all.size() && first_bad == all.size(); ++i)
    if (static_cast<int16_t>(le16(w, 44 + 2 * i)) != all[i]) first_bad = i;
  EXPECT_EQ(first_bad, all.size()) << "first differing sample (frame " << first_bad / 2 << ")";
  const std::string rec = slurp(state);
  ASSERT_EQ(rec.size(), sizeof(j6_engine));
  // The whole engine object is compared as raw bytes, so equal sound with a different final state
  // still fails.
  EXPECT_EQ(rec.compare(0, rec.size(), reinterpret_cast<const char*>(&e), sizeof e), 0);
  // The swell moved: the pedal opens over the first bars.
  EXPECT_NE(r.out.find("total frames=" + std::to_string(all.size() / 2) + " "), std::string::npos);
}

TEST_F(J6playProgram, RefusesMalformedSongsMapsAndProjectsBeforeRendering) {
  const std::string good = smf_header(0, 1, 96) + smf_chunk("MTrk", smf_event(0, {0x90, 60, 100}) + smf_end_of_track(96));
  // The file header takes 14 bytes, so the track's length field stands at byte 18. The track holds
  // two events of 4 bytes each; with the last 2 bytes cut, 6 of the promised 8 are left, which is
  // what the message below says.
  const std::string cut = good.substr(0, good.size() - 2);
  const fs::path song = write_score(good, "song.mid"), bad_song = write_score(cut, "bad.mid");
  // The same cut bytes under a .txt name, to be read as a song because --midi says so.
  const fs::path renamed = write_score(cut, "bad-song.txt");
  const fs::path bad_map = write_score("notes 1 upper\ncc 1 12 drawbar.upper.12\n", "bad-map.txt");
  const fs::path bad_project = write_score("# sound\ndrive 101\n", "loud.txt");
  // The project is named relative to the score, so the message gives it inside the score's folder.
  // That message holds two line numbers: 2 in the score for the project command, and 2 in loud.txt
  // for the drive setting.
  const fs::path score_with_project = write_score("# hello\nproject loud.txt\nrender 10\n", "with-project.txt");
  const fs::path score_missing = write_score("project absent.sound\nrender 10\n", "missing-project.txt");
  struct refusal {
    std::string args;
    std::string err;
    int status = 2;
  };
  const refusal cases[] = {
      {q(bad_song) + " -o " + q(dir / "out.wav"), bad_song.string() + ": byte 18: chunk of 8 bytes runs past the end of the file (6 left)\n"},
      {"--midi " + q(renamed), renamed.string() + ": byte 18: chunk of 8 bytes runs past the end of the file (6 left)\n"},
      {"--midi-map " + q(bad_map) + " " + q(song), bad_map.string() + ":2: unknown target 'drawbar.upper.12'\n"},
      {"--project " + q(bad_project) + " " + q(song),
       "j6play: project " + bad_project.string() + " refused: line 2: drive 101 is outside 0..100\n"},
      {q(score_with_project) + " -o " + q(dir / "out.wav"),
       score_with_project.string() + ":2: project " + (dir / "loud.txt").string() + " refused: line 2: drive 101 is outside 0..100\n"},
      // A file that cannot be read is exit status 1, wherever it is named.
      {q(score_missing),
       score_missing.string() + ":1: project " + (dir / "absent.sound").string() + " refused: cannot read " +
           (dir / "absent.sound").string() + ": No such file or directory\n",
       1},
      {"--project " + q(dir / "absent.sound") + " " + q(song),
       "j6play: --project: cannot read " + (dir / "absent.sound").string() + ": No such file or directory\n", 1},
  };
  for (const refusal& c : cases) {
    const run_result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    // Empty standard output shows that the refusal came before any render line was printed.
    EXPECT_EQ(r.out, "") << c.args;
    std::vector<std::string> left = leftovers();
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // The two songs written above are expected; an out.wav or a temporary file would show up as an
    // extra name.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, std::vector<std::string>({"bad.mid", "song.mid"})) << c.args;
  }
}

TEST_F(J6playProgram, PrintsTheMidiMapAndPlaysWithAMapFile) {
  run_result r = run("--midi-map");
  ASSERT_EQ(r.status, 0) << r.err;
  static midi_map printed, def;
  text_error err;
  ASSERT_TRUE(parse_midi_map(r.out, &printed, &err)) << err.line << ": " << err.reason;
  midi_map_default(&def);
  // Both maps are compared in their printed form, so a difference shows as readable text.
  EXPECT_EQ(print_midi_map(printed), print_midi_map(def));
  // The README must hold the printed map exactly, as a fenced block of its own, so a change to the
  // default map has to be made there too.
  EXPECT_NE(slurp(kExamples + "/../README.md").find("```\n" + r.out + "```\n"), std::string::npos)
      << "the README does not show the map j6play --midi-map prints";

  // A map that sends channel 1 to the pedal and reverses drawbar 1.
  const fs::path map = write_score("notes 1 pedal\ncc 1 12 drawbar.pedal.1 reversed\n", "map.txt");
  const std::string song = smf_header(0, 1, 96) +
                           smf_chunk("MTrk", smf_event(0, {0xB0, 12, 0}) + smf_event(0, {0x90, 40, 100}) +
                                                 smf_event(0, {0x99, 38, 100}) + smf_end_of_track(1));
  const fs::path file = write_score(song, "two.midi");
  r = run("--print-score --midi-map " + q(map) + " " + q(file));
  ASSERT_EQ(r.status, 0) << r.err;
  // Drops what comes before the map's line; the 1 skips the newline that was matched. If the line
  // is absent, npos + 1 wraps to 0 and the whole output is compared, and shown, instead.
  const std::string body = r.out.substr(r.out.find("\n# MIDI map: ") + 1);
  // Controller value 0, reversed, sets the drawbar to 8. One tick at 96 a quarter and 120 beats a
  // minute is 229.6875 frames, printed as 230. The note on channel 10 leaves no line, because this
  // map gives that channel no manual.
  EXPECT_EQ(body, "# MIDI map: " + map.string() + "\ndrawbar 2 0 8\non 40 2 100 296\nrender 230\n" +
                      "# one second more for the release and the effects' tails\nrender 44100\n");
  EXPECT_EQ(run("--midi-map " + q(file)).status, 0);  // a song right after the option is the song
  r = run("--midi-map " + q(map));  // alone: prints that map
  // The file names channel 1 only, and the other fifteen come out as off: a map file starts from
  // silence and not from the default map.
  EXPECT_EQ(r.out.substr(r.out.find("notes 1")), "notes 1 pedal\nnotes 2 off\nnotes 3 off\nnotes 4 off\nnotes 5 off\n"
                                                 "notes 6 off\nnotes 7 off\nnotes 8 off\nnotes 9 off\nnotes 10 off\n"
                                                 "notes 11 off\nnotes 12 off\nnotes 13 off\nnotes 14 off\nnotes 15 off\n"
                                                 "notes 16 off\ncc 1 12 drawbar.pedal.1 reversed\n");
}

// --project applies a sound before the first line, --save-project keeps
// the sound at the end; a printed score carries the project as a command.
TEST_F(J6playProgram, ProjectsBeforeTheScoreAndSavedAfterIt) {
  const std::string sound = kExamples + "/ballad.sound";
  const fs::path score = write_score("# a chord\npress 20\npress 7\nrender 3000\n");
  const fs::path saved = dir / "saved.j6p", made = dir / "made.j6p";
  run_result r = run("--project " + q(sound) + " " + q(score) + " --save-project " + q(saved));
  ASSERT_EQ(r.status, 0) << r.err;
  // Here the player gets no --project of its own, so equal lines prove that the printed project
  // command carries the sound.
  const run_result same = run("-", program_command(J6PLAY_PATH) + " --print-score --project " + q(sound) + " " + q(score) + " | ");
  EXPECT_EQ(same.out, r.out);
  const run_result printed = run("--print-score --project " + q(sound) + " " + q(score));
  // The printed form drops the comment, puts the project first and writes out the block length of
  // 256 that the score left unsaid.
  EXPECT_EQ(printed.out, "project " + sound + "\npress 20\npress 7\nrender 3000 256\n");

  ASSERT_EQ(run("make " + q(sound) + " -o " + q(made), "", J6PROJECT_PATH).status, 0);
  // The drawbar presses and the render must leave the sound as it was, so the record saved at the
  // end equals one made straight from the text.
  EXPECT_EQ(slurp(saved), slurp(made)) << "the sound saved after the score differs from the one applied";
  EXPECT_EQ(slurp(saved).size(), 124u);
}

// Every example score plays, and its printed form plays the same lines
// (projects named relative to the score come out named from here).
TEST_F(J6playProgram, ExampleScoresPlayAsTheirPrintedForm) {
  size_t scores = 0;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".txt") continue;
    ++scores;
    const run_result played = run(q(entry.path()));
    ASSERT_EQ(played.status, 0) << entry.path() << ": " << played.err;
    const run_result printed = run("-", program_command(J6PLAY_PATH) + " --print-score " + q(entry.path()) + " | ");
    ASSERT_EQ(printed.status, 0) << entry.path() << ": " << printed.err;
    EXPECT_EQ(printed.out, played.out) << entry.path();
  }
  // Without this count, a folder with no .txt scores would pass with nothing played.
  EXPECT_GE(scores, 6u);

  // An output may not name an input or another output.
  const std::string sound = kExamples + "/ballad.sound";
  const fs::path score = write_score("render 10\n");
  const fs::path saved = dir / "saved.j6p";
  // One case puts an output over an input, the other puts two outputs on one file.
  for (const auto& [args, says] : {std::pair{"--project " + q(sound) + " --save-project " + q(sound), "the --project file"},
                                   {"--save-project " + q(saved) + " -o " + q(saved), "the --save-project file"}}) {
    const run_result r = run(args + " " + q(score));
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find(std::string("names ") + says), std::string::npos) << args << ": " << r.err;
    EXPECT_TRUE(leftovers().empty()) << args;
  }
}

TEST_F(J6playProgram, ProjectToolShowsMakesAndRefuses) {
  const fs::path rec = dir / "p.j6p";
  run_result r = run("make - -o " + q(rec), "printf 'drive 40\\n' | ", J6PROJECT_PATH);
  ASSERT_EQ(r.status, 0) << r.err;
  r = run("show " + q(rec), "", J6PROJECT_PATH);
  ASSERT_EQ(r.status, 0) << r.err;
  // The newlines on both sides make this match a whole line, not part of a longer name or number.
  EXPECT_NE(r.out.find("\ndrive 40\n"), std::string::npos);
  // What show prints is itself valid input for make, and the round trip must give the same bytes.
  const run_result again = run("make - -o " + q(dir / "q.j6p"), program_command(J6PROJECT_PATH) + " show " + q(rec) + " | ",
                               J6PROJECT_PATH);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(slurp(dir / "q.j6p"), slurp(rec));

  // This one file serves two refusals: make rejects its value, and show rejects its size, the line
  // being 16 bytes with its newline.
  const fs::path text = write_score("zone.1.manual 3\n", "bad.txt");
  r = run("make " + q(text) + " -o " + q(dir / "bad.j6p"), "", J6PROJECT_PATH);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, text.string() + ":1: zone.1: manual 3 is not 0, 1 or 2\n");
  EXPECT_FALSE(fs::exists(dir / "bad.j6p"));
  r = run("show " + q(text), "", J6PROJECT_PATH);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "j6project: " + text.string() + " is 16 bytes, not a 124-byte project record\n");
  // A damaged record is shown, and refused.
  std::string bytes = slurp(rec);
  // Only this byte is changed and the checksum is left alone, so show still prints the new value
  // but reports the checksum and exits with 2. The offset has to follow the drive field if the
  // record's layout changes.
  bytes[92] = 101;  // drive
  std::ofstream(dir / "damaged.j6p", std::ios::binary) << bytes;
  r = run("show " + q(dir / "damaged.j6p"), "", J6PROJECT_PATH);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("\ndrive 101\n"), std::string::npos);
  EXPECT_NE(r.err.find("does not pass validation: checksum"), std::string::npos) << r.err;
}

}  // namespace
