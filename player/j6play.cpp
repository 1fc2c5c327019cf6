// j6play: plays a text score on the engine and writes what it rendered as a
// 44100 Hz 16-bit stereo WAV file.  It prints a PCM and an engine-state
// hash after every render command, so that two builds or two render
// variants can be compared on the same score.
//
//   j6play [--variant A|a|b|c] [-o OUT.wav] [--state-out FILE] SCORE
//
// Exit status: 0 played; 1 a file could not be read or written; 2 a usage
// error, an absent variant or a malformed score (nothing is rendered then).
#include "host_checks.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "atomic_file.h"
#include "player.h"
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

int usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "j6play: %s\n", why);
  std::fprintf(stderr,
               "usage: j6play [--variant A|a|b|c] [-o OUT.wav] [--state-out FILE] SCORE\n"
               "  SCORE is a file name, or - for standard input\n"
               "  variants linked in this build (first is the default): %s\n",
               linked_variants().c_str());
  return 2;
}

bool read_all(const std::string& path, std::string* text) {
  std::ostringstream buf;
  if (path == "-") {
    buf << std::cin.rdbuf();
    *text = buf.str();
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  buf << in.rdbuf();
  *text = buf.str();
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  std::string variant_name, wav_path, state_path, score_path;
  bool variant_given = false;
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
    } else if (arg == "-h" || arg == "--help") {
      usage(nullptr);
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage(("unknown option " + arg).c_str());
    } else if (score_path.empty()) {
      score_path = arg;
    } else {
      return usage("only one score can be played");
    }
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
                 variant_name.c_str(), linked_variants().c_str());
    return 2;
  }

  std::string text;
  if (!read_all(score_path, &text)) {
    std::fprintf(stderr, "j6play: cannot read %s: %s\n", score_path.c_str(), std::strerror(errno));
    return 1;
  }
  score s;
  score_error err;
  if (!parse_score(text, &s, &err)) {
    std::fprintf(stderr, "score:%" PRIu32 ": %s\n", err.line, err.reason.c_str());
    return 2;
  }
  if (!wav_path.empty() && s.total_frames > kWavMaxFrames) {
    std::fprintf(stderr, "j6play: %s renders %" PRIu64 " frames, more than one WAV file holds (%" PRIu64 ")\n",
                 score_path.c_str(), s.total_frames, kWavMaxFrames);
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

  if (!wav_path.empty() && !wav.commit(&io_error)) {
    std::fprintf(stderr, "j6play: %s\n", io_error.c_str());
    return 1;
  }
  if (!state_path.empty()) {
    state_file.write(&engine, sizeof(engine));
    if (!state_file.commit(&io_error)) {
      std::fprintf(stderr, "j6play: %s\n", io_error.c_str());
      return 1;
    }
  }
  return 0;
}
