// j6play: plays a text score or a Standard MIDI File on the engine and
// writes what it rendered as a 44100 Hz 16-bit stereo WAV file.  It prints
// a PCM and an engine-state hash after every render command, so that two
// builds or two render variants can be compared on the same score.
//
//   j6play [--variant A|a|b|c] [-o OUT.wav] [--state-out FILE]
//          [--project FILE] [--save-project FILE] [--print-score]
//          [--midi] [--midi-map FILE] [--blocks N] SCORE|SONG.mid
//   j6play --midi-map [FILE]
//
// --blocks N plays on the instrument's block schedule (block_schedule.h):
// calls of N frames from frame 0, each command taking effect at the next
// block start; the LV2 plugin's default mode plays the same at N = 64.
//
// A MIDI file (a .mid or .midi name, or --midi) is played as the score it
// amounts to through the MIDI map (midi_score.h); --print-score prints that
// score, or a text score's commands, instead of playing.
//
// Exit status: 0 played; 1 a file could not be read or written (a score that
// is a directory or any other non-regular file included); 2 a usage error
// (an output naming an input or another output included), an absent
// variant, a score larger than kScoreMaxBytes, a malformed score, MIDI
// file, MIDI map or project.  Nothing is rendered after a refusal, and no
// output file is left behind by a run that fails.
#include "host_checks.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "atomic_file.h"
#include "block_schedule.h"
#include "input_file.h"
#include "midi_file.h"
#include "midi_map_text.h"
#include "midi_score.h"
#include "number.h"
#include "player.h"
#include "progress.h"
#include "printable.h"
#include "project_file.h"
#include "render_variants.h"
#include "same_file.h"
#include "score.h"
#include "standard_streams.h"
#include "wav.h"

namespace {

struct variant {
  const char* name;
  render_fn render;
};

// The variants this build links, fastest first; the build system says
// which exist.
constexpr variant kVariants[] = {
#ifdef J6PLAY_VARIANT_c
    {"c", j6_render_stereo_c},
#endif
#ifdef J6PLAY_VARIANT_b
    {"b", j6_render_stereo_b},
#endif
#ifdef J6PLAY_VARIANT_a
    {"a", j6_render_stereo_a},
#endif
#ifdef J6PLAY_VARIANT_A
    {"A", j6_render_stereo_A},
#endif
};

std::string linked_variants() {
  std::string s;
  for (const variant& v : kVariants) {
    if (!s.empty()) s.push_back(' ');
    s.append(v.name);
  }
  return s;
}

// How long a MIDI file may play unless --max-minutes says otherwise: a
// file of a few bytes can ask for days of frames.
constexpr uint32_t kMidiMaxMinutes = 60;

// Every run that printed ends here: what it printed must have reached
// standard output.
int done(int status) { return close_stdout("j6play") ? status : 1; }

// The longest block --blocks takes: the render buffer is one block.
constexpr uint32_t kMaxBlocks = 65536;

// The usage text: on standard output for --help, else on standard error
// after the reason.
int usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "j6play: %s\n", why);
  std::fprintf(why == nullptr ? stdout : stderr,
               "usage: j6play [--variant A|a|b|c] [-o OUT.wav] [--state-out FILE]\n"
               "              [--project FILE] [--save-project FILE] [--print-score]\n"
               "              [--midi] [--midi-map FILE] [--blocks N] [--max-minutes N]\n"
               "              [--quiet] SCORE|SONG.mid\n"
               "       j6play --midi-map [FILE]   prints the MIDI map (the default, or FILE's)\n"
               "       j6play --help | --version\n"
               "  SCORE is a regular file, or - for standard input, of at most %zu bytes\n"
               "  SONG.mid (or any file with --midi) is a Standard MIDI File, format 0 or 1, of at\n"
               "    most %zu bytes, lasting at most %" PRIu32 " minutes unless --max-minutes raises it\n"
               "  --blocks N renders on the device's block schedule, blocks of N frames (1..%u;\n"
               "    the instrument and the plugin use %u)\n"
               "  -o - writes the WAV to standard output; the lines then go to standard error\n"
               "  --quiet prints neither the lines nor the progress line of a long render\n"
               "  variants linked in this build (first is the default): %s\n",
               kScoreMaxBytes, kMidiFileMaxBytes, kMidiMaxMinutes, kMaxBlocks, J6_BLOCK_FRAMES,
               linked_variants().c_str());
  return 2;
}

bool ends_with_ci(const std::string& s, const char* tail) {
  const size_t n = std::char_traits<char>::length(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

bool midi_name(const std::string& path) { return ends_with_ci(path, ".mid") || ends_with_ci(path, ".midi"); }

// The render the performance layer calls (j6_performance_render reaches the
// engine through j6_render_stereo): the variant chosen on the command line,
// counted for the progress line.
render_fn chosen_render = nullptr;
render_progress progress;

void counted_render(j6_engine* e, int16_t* out, uint32_t frames) {
  chosen_render(e, out, frames);
  progress_add(&progress, frames);
}

int run(int argc, char** argv);

}  // namespace

void j6_render_stereo(j6_engine* e, int16_t* out, uint32_t frames) { counted_render(e, out, frames); }

int main(int argc, char** argv) {
  keep_standard_streams();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // A huge input is refused on its size before this can happen; what is
    // left is a machine short of memory, reported instead of an abort.
    std::fprintf(stderr, "j6play: out of memory\n");
    return 1;
  }
}

namespace {

int run(int argc, char** argv) {

  std::string variant_name, wav_path, state_path, score_path, map_path, project_path, save_path;
  bool variant_given = false, map_given = false, midi_given = false, print = false, quiet = false;
  uint32_t blocks = 0;
  uint32_t max_minutes = kMidiMaxMinutes;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) return false;
      *into = argv[++i];
      return true;
    };
    if (arg == "--variant") {
      if (!value(&variant_name)) return usage("--variant needs a name");
      variant_given = true;
    } else if (arg == "-o") {
      if (!value(&wav_path)) return usage("-o needs a file name");
    } else if (arg == "--state-out") {
      if (!value(&state_path)) return usage("--state-out needs a file name");
    } else if (arg == "--project") {
      if (!value(&project_path)) return usage("--project needs a file name");
    } else if (arg == "--save-project") {
      if (!value(&save_path)) return usage("--save-project needs a file name");
    } else if (arg == "--blocks") {
      std::string n;
      uint64_t v = 0;
      if (!value(&n)) return usage("--blocks needs a number of frames");
      if (parse_number(n, kMaxBlocks, &v) != number_read::ok || v == 0)
        return usage(("--blocks takes 1.." + std::to_string(kMaxBlocks) + " frames, not " + printable(n)).c_str());
      blocks = static_cast<uint32_t>(v);
    } else if (arg == "--print-score") {
      print = true;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--max-minutes") {
      std::string n;
      uint64_t v = 0;
      if (!value(&n)) return usage("--max-minutes needs a number");
      // A WAV file holds some 27 hours; no song needs more than a day.
      if (parse_number(n, 24 * 60, &v) != number_read::ok || v == 0)
        return usage(("--max-minutes takes 1..1440, not " + printable(n)).c_str());
      max_minutes = static_cast<uint32_t>(v);
    } else if (arg == "--midi") {
      midi_given = true;
    } else if (arg == "--midi-map") {
      // The file is optional: alone, the option prints the map.  A song
      // named right after it is the song, not a map.
      map_given = true;
      if (i + 1 < argc && argv[i + 1][0] != '-' && !midi_name(argv[i + 1])) map_path = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      usage(nullptr);
      return done(0);
    } else if (arg == "--version") {
      std::printf("j6play %s\n", J6_VERSION);
      return done(0);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage(("unknown option " + printable(arg)).c_str());
    } else if (score_path.empty()) {
      score_path = arg;
    } else {
      return usage("only one score can be played");
    }
  }

  static midi_map map;
  midi_map_default(&map);
  if (!map_path.empty()) {
    // A map is a page of text; a megabyte is far more than any needs.
    constexpr size_t kMapMaxBytes = 1 << 20;
    std::string text, read_error;
    if (const input_read r = read_input(map_path, kMapMaxBytes, &text, &read_error); r != input_read::ok) {
      std::fprintf(stderr, "j6play: %s\n", read_error.c_str());
      return r == input_read::too_large ? 2 : 1;
    }
    text_error err;
    if (!parse_midi_map(text, &map, &err)) {
      std::fprintf(stderr, "%s:%" PRIu32 ": %s\n", input_name(map_path).c_str(), err.line, err.reason.c_str());
      return 2;
    }
  }
  if (map_given && score_path.empty()) {
    std::fputs(print_midi_map(map).c_str(), stdout);
    return done(0);
  }
  if (score_path.empty()) return usage("no score given");
  const bool midi = midi_given || midi_name(score_path);

  const variant* chosen = nullptr;
  for (const variant& v : kVariants)
    if (!variant_given || variant_name == v.name) {
      chosen = &v;
      break;
    }
  if (chosen == nullptr) {
    std::fprintf(stderr, "j6play: render variant '%s' is not built into this program (it has: %s)\n",
                 printable(variant_name).c_str(), linked_variants().c_str());
    return 2;
  }
  chosen_render = chosen->render;

  // --project is applied before the first line; a printed score carries it
  // as its first command.
  j6_project start_project;
  if (!project_path.empty()) {
    std::string reason;
    if (const project_read r = read_project_file(project_path, &start_project, &reason); r != project_read::ok) {
      if (r == project_read::unreadable) {
        std::fprintf(stderr, "j6play: --project: %s\n", reason.c_str());
        return 1;
      }
      std::fprintf(stderr, "j6play: project %s refused: %s\n", input_name(project_path).c_str(), reason.c_str());
      return 2;
    }
  }

  std::string text, read_error;
  const size_t limit = midi ? kMidiFileMaxBytes : kScoreMaxBytes;
  if (const input_read r = read_input(score_path, limit, &text, &read_error); r != input_read::ok) {
    std::fprintf(stderr, "j6play: %s\n", read_error.c_str());
    return r == input_read::too_large ? 2 : 1;
  }
  // A MIDI file becomes the score it amounts to, and is then played as any
  // score read from standard input (project paths name files from here).
  std::string projects_base = score_path;
  if (midi) {
    midi_song song;
    midi_error merr;
    if (!read_midi_file(text, &song, &merr)) {
      std::fprintf(stderr, "%s: byte %zu: %s\n", input_name(score_path).c_str(), merr.offset, merr.reason.c_str());
      return 2;
    }
    if (const uint64_t limit = uint64_t{max_minutes} * 60 * J6_SAMPLE_RATE; song.end_frame > limit) {
      std::fprintf(stderr,
                   "j6play: %s lasts %" PRIu64 " frames (%" PRIu64 " minutes), more than the limit of %" PRIu32
                   " minutes (--max-minutes raises it)\n",
                   input_name(score_path).c_str(), song.end_frame, song.end_frame / (60 * J6_SAMPLE_RATE), max_minutes);
      return 2;
    }
    static j6_engine start;
    static j6_performance perf;
    j6_reset(&start);
    j6_performance_init(&perf);
    if (!project_path.empty()) j6_project_apply(&start_project, &perf, &start);
    midi_score_source source{input_name(score_path), map_path.empty() ? "the default" : input_name(map_path),
                             project_path.empty() ? "" : score_path_token(project_path)};
    text = midi_song_score(song, map, start, source);
    projects_base = "-";
  }
  // A refusal names the file and the line, as a compiler does; a MIDI
  // file's line is one of the score it became (--print-score shows it).
  const auto refuse = [&](const score_error& e) {
    std::fprintf(stderr, "%s:%s%" PRIu32 ": %s\n", input_name(score_path).c_str(), midi ? " score line " : "", e.line,
                 e.reason.c_str());
  };
  score s;
  score_error err;
  if (!parse_score(text, &s, &err)) {
    refuse(err);
    return 2;
  }
  std::vector<j6_project> projects;
  if (const project_read r = load_score_projects(&s, projects_base, &projects, &err); r != project_read::ok) {
    refuse(err);
    return r == project_read::unreadable ? 1 : 2;
  }
  // A text score gets --project as a command before its first line (a MIDI
  // score has it as its first command already).
  if (!project_path.empty() && !midi) {
    score_command c{};
    c.op = score_op::project;
    c.line = 0;
    c.arg[0] = static_cast<uint32_t>(projects.size());
    s.project_paths.push_back(project_path);
    projects.push_back(start_project);
    s.commands.insert(s.commands.begin(), c);
    s.performance = true;
  }
  if (print) {
    // What is printed must read back: a score the reader would refuse is
    // not printed at all.
    const std::string printed = midi ? text : print_score(s);
    if (printed.size() > kScoreMaxBytes) {
      std::fprintf(stderr, "j6play: the score of %s would be %zu bytes, more than the %zu a score may have\n",
                   input_name(score_path).c_str(), printed.size(), kScoreMaxBytes);
      return 2;
    }
    std::fputs(printed.c_str(), stdout);
    return done(0);
  }
  if (!wav_path.empty() && s.total_frames > kWavMaxFrames) {
    std::fprintf(stderr, "j6play: %s renders %" PRIu64 " frames, more than one WAV file holds (%" PRIu64 ")\n",
                 input_name(score_path).c_str(), s.total_frames, kWavMaxFrames);
    return 2;
  }

  for (std::string* p : {&wav_path, &state_path, &save_path}) output_to_stdout_as_dash(p);
  // Two outputs of one name would keep only the last, and an output over
  // an input would replace what the user wrote.
  std::vector<named_file> files = {{score_path, false, "", "the score"},
                                   {map_path, false, "", "the MIDI map"},
                                   {project_path, false, "", "the --project file"}};
  for (const std::string& p : s.project_paths) files.push_back({p, false, "", "a project the score applies"});
  files.push_back({wav_path, true, "-o", "the -o file"});
  files.push_back({state_path, true, "--state-out", "the --state-out file"});
  files.push_back({save_path, true, "--save-project", "the --save-project file"});
  if (const std::string clash = output_clash(files); !clash.empty()) {
    std::fprintf(stderr, "j6play: %s\n", clash.c_str());
    return 2;
  }
  // One output may go to standard output ("-"); the report lines then go
  // to standard error, so that the output stays whole.
  int to_stdout = 0;
  for (const std::string* p : {&wav_path, &state_path, &save_path}) to_stdout += *p == "-";
  if (to_stdout > 1) {
    std::fprintf(stderr, "j6play: only one output can be standard output (-)\n");
    return 2;
  }
  FILE* lines = to_stdout != 0 ? stderr : stdout;
  if (quiet) lines = std::fopen("/dev/null", "w");
  if (lines == nullptr) {
    std::perror("j6play: /dev/null");
    return 1;
  }

  // Every output is opened before anything is rendered, so that an
  // unwritable path costs no render time.
  std::string io_error;
  atomic_file::remove_on_signals();
  atomic_file wav, state_file, project_file;
  for (auto [path, file] : {std::pair{&wav_path, &wav}, {&state_path, &state_file}, {&save_path, &project_file}})
    if (!path->empty() && !file->open(*path, &io_error)) {
      std::fprintf(stderr, "j6play: %s\n", io_error.c_str());
      return 1;
    }
  if (!wav_path.empty()) {
    const auto header = wav_header(static_cast<uint32_t>(s.total_frames));
    wav.write(header.data(), header.size());
  }

  static j6_engine engine;
  static j6_performance perf;
  progress_start(&progress, s.total_frames, !quiet);
  play_score(s, &engine, play_setup{counted_render, &perf, &projects, blocks}, lines,
             wav_path.empty() ? nullptr : &wav);
  progress_end(&progress);

  // Every output is complete before the first one replaces its target, so
  // that a failed write leaves none of them behind.
  if (!state_path.empty()) state_file.write(&engine, sizeof(engine));
  if (!save_path.empty()) {
    j6_project saved;
    j6_project_capture(&saved, &perf, &engine);
    project_file.write(&saved, sizeof saved);
  }
  for (atomic_file* f : {&wav, &state_file, &project_file})
    if (f->is_open() && !f->finish(&io_error)) {
      std::fprintf(stderr, "j6play: %s\n", io_error.c_str());
      return 1;
    }
  for (atomic_file* f : {&wav, &state_file, &project_file})
    if (f->is_finished() && !f->publish(&io_error)) {
      std::fprintf(stderr, "j6play: %s\n", io_error.c_str());
      return 1;
    }
  return done(0);
}

}  // namespace
