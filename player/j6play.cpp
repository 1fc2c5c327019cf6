// j6play: plays a text score on the engine and writes what it rendered as a
// 44100 Hz 16-bit stereo WAV file.  It prints a PCM and an engine-state
// hash after every render command, so that two builds or two render
// variants can be compared on the same score.
//
//   j6play [--variant A|a|b|c] [-o OUT.wav] [--state-out FILE] SCORE
//
// Exit status: 0 played; 1 a file could not be read or written (a score that
// is a directory or any other non-regular file included); 2 a usage error
// (an output naming an input or the other output included), an absent
// variant, a score larger than kScoreMaxBytes or a malformed score.  Nothing is rendered after a refusal, and no output file is left
// behind by a run that fails.
#include "host_checks.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

#include "atomic_file.h"
#include "input_file.h"
#include "midi_map_text.h"
#include "player.h"
#include "printable.h"
#include "render_variants.h"
#include "score.h"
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

// True when the paths name one file: the same existing file, or the same
// place once `.`, `..` and symbolic links are resolved.
bool same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty() || a == "-" || b == "-") return false;
  std::error_code ec;
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) return std::filesystem::equivalent(a, b, ec);
  const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
  return !ec && ca == cb;
}

int usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "j6play: %s\n", why);
  std::fprintf(stderr,
               "usage: j6play [--variant A|a|b|c] [-o OUT.wav] [--state-out FILE] SCORE\n"
               "       j6play --midi-map [MAPFILE]    prints the MIDI map (the default, or MAPFILE's)\n"
               "  SCORE is a regular file, or - for standard input, of at most %zu bytes\n"
               "  variants linked in this build (first is the default): %s\n",
               kScoreMaxBytes, linked_variants().c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string variant_name, wav_path, state_path, score_path, map_path;
  bool variant_given = false, map_given = false;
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
    } else if (arg == "--midi-map") {
      // The file is optional: alone, the option prints the map.
      map_given = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') map_path = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      usage(nullptr);
      return 0;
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
    return 0;
  }
  if (score_path.empty()) return usage("no score given");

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

  std::string text, read_error;
  if (const input_read r = read_input(score_path, kScoreMaxBytes, &text, &read_error); r != input_read::ok) {
    std::fprintf(stderr, "j6play: %s\n", read_error.c_str());
    return r == input_read::too_large ? 2 : 1;
  }
  score s;
  score_error err;
  if (!parse_score(text, &s, &err)) {
    std::fprintf(stderr, "score:%" PRIu32 ": %s\n", err.line, err.reason.c_str());
    return 2;
  }
  if (!wav_path.empty() && s.total_frames > kWavMaxFrames) {
    std::fprintf(stderr, "j6play: %s renders %" PRIu64 " frames, more than one WAV file holds (%" PRIu64 ")\n",
                 input_name(score_path).c_str(), s.total_frames, kWavMaxFrames);
    return 2;
  }

  // Two outputs of one name would keep only the second, and an output over
  // an input would replace what the user wrote.
  struct named {
    const std::string* path;
    const char* name;
  };
  const named outputs[] = {{&wav_path, "-o"}, {&state_path, "--state-out"}};
  const named others[] = {{&score_path, "the score"}, {&map_path, "the MIDI map"}, {&state_path, "the --state-out file"}};
  for (const named& o : outputs)
    for (const named& x : others)
      if (o.path != x.path && same_file(*o.path, *x.path)) {
        std::fprintf(stderr, "j6play: %s %s names %s\n", o.name, printable(*o.path).c_str(), x.name);
        return 2;
      }

  // Both outputs are opened before anything is rendered, so that an
  // unwritable path costs no render time.
  std::string io_error;
  atomic_file::remove_on_signals();
  atomic_file wav, state_file;
  if (!wav_path.empty() && !wav.open(wav_path, &io_error)) {
    std::fprintf(stderr, "j6play: %s\n", io_error.c_str());
    return 1;
  }
  if (!state_path.empty() && !state_file.open(state_path, &io_error)) {
    std::fprintf(stderr, "j6play: %s\n", io_error.c_str());
    return 1;
  }
  if (!wav_path.empty()) {
    const auto header = wav_header(static_cast<uint32_t>(s.total_frames));
    wav.write(header.data(), header.size());
  }

  static j6_engine engine;
  play_score(s, &engine, chosen->render, stdout, wav_path.empty() ? nullptr : &wav);
  std::fflush(stdout);

  // Every output is complete before the first one replaces its target, so
  // that a failed write leaves none of them behind.
  if (!state_path.empty()) state_file.write(&engine, sizeof(engine));
  for (atomic_file* f : {&wav, &state_file})
    if (f->is_open() && !f->finish(&io_error)) {
      std::fprintf(stderr, "j6play: %s\n", io_error.c_str());
      return 1;
    }
  for (atomic_file* f : {&wav, &state_file})
    if (f->is_finished() && !f->publish(&io_error)) {
      std::fprintf(stderr, "j6play: %s\n", io_error.c_str());
      return 1;
    }
  return 0;
}
