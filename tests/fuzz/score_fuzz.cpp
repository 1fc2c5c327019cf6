// libFuzzer harness for the score reader, the player's parser of text from
// outside.  For every input, parse_score either
// - accepts it: one command per line, in line order, each on a line of the
//   input, every operand in its range, the render frames adding up to
//   total_frames, every command can be carried out on an engine, and the
//   score's printed form reads back to the same commands; or
// - refuses it on a line with a reason: LINE lies inside the input, the
//   reason is one line of printable ASCII, the score comes back empty, and
//   the refusal rests on nothing after its line: the input cut after LINE
//   is refused the same way, the lines before LINE are accepted;
// and a comment line added after the input changes neither verdict.
// AddressSanitizer sees every read past the input, libFuzzer's timeout
// every hang.
//
// Build and run: tools/fuzz-score SECONDS; ctest replays the saved corpus
// (tests/fuzz/corpus/score) through this same function.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "score.h"

namespace {

[[noreturn]] void broken(const char* what, std::string_view text, uint64_t a, uint64_t b) {
  std::fprintf(stderr, "score fuzz: %s (%" PRIu64 ", %" PRIu64 ") on an input of %zu bytes\n", what, a, b,
               text.size());
  std::abort();
}

#define CHECK(cond, a, b) \
  do {                    \
    if (!(cond)) broken(#cond, text, (a), (b)); \
  } while (0)

// Offset of the first byte after line `n` (1-based), newline included.
size_t end_of_line(std::string_view text, uint32_t n) {
  size_t at = 0;
  for (uint32_t line = 0; line < n && at < text.size(); ++line) {
    const size_t nl = text.find('\n', at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  return at;
}

uint32_t lines_in(std::string_view text) {
  uint32_t n = 0;
  for (const char ch : text) n += ch == '\n';
  return n + (!text.empty() && text.back() != '\n');
}

void check_accepted(std::string_view text, const score& s) {
  const uint32_t lines = lines_in(text);
  uint32_t previous = 0;
  uint64_t frames = 0;
  static j6_engine e;
  j6_reset(&e);
  for (const score_command& c : s.commands) {
    CHECK(c.line > previous && c.line <= lines, c.line, lines);
    previous = c.line;
    switch (c.op) {
      case score_op::note_on:
        CHECK(c.arg[0] <= 255 && c.arg[1] <= 255 && c.arg[2] <= 255, c.line, c.arg[2]);
        break;
      case score_op::note_off:
        CHECK(c.arg[0] <= 255 && c.arg[1] <= 255, c.line, c.arg[0]);
        break;
      case score_op::drawbar:
        CHECK(c.arg[0] <= 255 && c.arg[1] <= 255 && c.arg[2] <= 255, c.line, c.arg[0]);
        break;
      case score_op::set_field:
        CHECK(c.arg[0] < score_field_count, c.line, c.arg[0]);
        CHECK(c.arg[1] <= (score_fields[c.arg[0]].u8 ? 255u : 65535u), c.line, c.arg[1]);
        break;
      case score_op::render:
        CHECK(c.arg[1] >= 1 && c.arg[1] <= 65536, c.line, c.arg[1]);
        frames += c.arg[0];
        break;
      case score_op::swell:
        CHECK(c.arg[0] <= 127, c.line, c.arg[0]);
        break;
      case score_op::press:
      case score_op::release:
        CHECK(c.arg[0] <= 26 && s.performance, c.line, c.arg[0]);
        break;
      case score_op::octave:
        CHECK(c.arg[0] <= 127 || c.arg[0] >= 0xFFFFFF80u, c.line, c.arg[0]);
        CHECK(s.performance, c.line, 0);
        break;
      case score_op::project:
        CHECK(c.arg[0] < s.project_paths.size() && !s.project_paths[c.arg[0]].empty(), c.line, c.arg[0]);
        CHECK(s.performance, c.line, 0);
        break;
      case score_op::keys:
        CHECK(s.performance, c.line, 0);
        break;
      case score_op::note_off_tagged:
      case score_op::panic:
      case score_op::reset:
        break;
    }
    apply_score_command(&e, c);
  }
  CHECK(frames == s.total_frames, frames, s.total_frames);

  // The printed form reads back to the same commands on the same lines.
  score back;
  score_error err;
  CHECK(parse_score(print_score(s), &back, &err), err.line, 0);
  CHECK(back.commands.size() == s.commands.size(), back.commands.size(), s.commands.size());
  for (size_t i = 0; i < s.commands.size(); ++i) {
    const score_command& a = s.commands[i];
    const score_command& b = back.commands[i];
    CHECK(a.op == b.op && a.line == b.line, a.line, b.line);
    for (int k = 0; k < 4; ++k) CHECK(a.arg[k] == b.arg[k], a.line, k);
  }
  CHECK(back.project_paths == s.project_paths, s.project_paths.size(), back.project_paths.size());
}

bool same_commands(const score& a, const score& b) {
  if (a.commands.size() != b.commands.size() || a.total_frames != b.total_frames) return false;
  for (size_t i = 0; i < a.commands.size(); ++i) {
    const score_command &x = a.commands[i], &y = b.commands[i];
    if (x.op != y.op || x.line != y.line) return false;
    for (int k = 0; k < 4; ++k)
      if (x.arg[k] != y.arg[k]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  score s;
  score_error err;
  const bool accepted = parse_score(text, &s, &err);

  const std::string commented = std::string(text) + "\n# a comment";
  score s_commented;
  score_error err_commented;
  const bool commented_accepted = parse_score(commented, &s_commented, &err_commented);
  CHECK(accepted == commented_accepted, accepted, commented_accepted);
  if (accepted) {
    CHECK(same_commands(s, s_commented), s.commands.size(), s_commented.commands.size());
    check_accepted(text, s);
    return 0;
  }
  CHECK(err.line == err_commented.line && err.reason == err_commented.reason, err.line, err_commented.line);
  const uint32_t lines = lines_in(text);
  CHECK(err.line >= 1 && err.line <= lines, err.line, lines);
  CHECK(!err.reason.empty(), err.line, 0);
  for (const char ch : err.reason) CHECK(ch >= 0x20 && ch <= 0x7E, err.line, static_cast<uint8_t>(ch));
  CHECK(s.commands.empty() && s.total_frames == 0, s.commands.size(), s.total_frames);

  // The lines up to the refused one decide the refusal.
  score again;
  score_error err_again;
  CHECK(!parse_score(text.substr(0, end_of_line(text, err.line)), &again, &err_again), err.line, 0);
  CHECK(err_again.line == err.line && err_again.reason == err.reason, err_again.line, err.line);
  score before;
  CHECK(parse_score(text.substr(0, end_of_line(text, err.line - 1)), &before, &err_again), err.line, err_again.line);
  return 0;
}
