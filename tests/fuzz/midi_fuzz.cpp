// libFuzzer harness for the MIDI file reader, the player's parser of bytes
// from outside.  For every input, read_midi_file either
// - accepts it: every event is a complete channel message whose bytes
//   stand in the file at its offset (the status byte, or under running
//   status its data bytes), events are in frame order and within the song,
//   at most one per two bytes of the file; and the score the song amounts
//   to through the default map is itself a score the reader accepts, with
//   the song's frames and the tail; or
// - refuses it: the offset lies inside the file (or just past its end),
//   the reason is one line of printable ASCII, and the song comes back
//   empty.
// AddressSanitizer sees every read past the input, libFuzzer's timeout
// every hang.
//
// Build and run: tools/fuzz-midi SECONDS; ctest replays the saved corpus
// (tests/fuzz/corpus/midi) through this same function.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "midi_file.h"
#include "midi_score.h"
#include "score.h"

namespace {

[[noreturn]] void broken(const char* what, size_t size, uint64_t a, uint64_t b) {
  std::fprintf(stderr, "midi fuzz: %s (%" PRIu64 ", %" PRIu64 ") on an input of %zu bytes\n", what, a, b, size);
  std::abort();
}

#define CHECK(cond, a, b)                          \
  do {                                             \
    if (!(cond)) broken(#cond, size, (a), (b));    \
  } while (0)

void check_accepted(const uint8_t* data, size_t size, const midi_song& song) {
  CHECK(song.events.size() <= size / 2, song.events.size(), size);
  uint64_t last = 0;
  for (const midi_file_event& e : song.events) {
    CHECK(e.frame >= last && e.frame <= song.end_frame, e.frame, last);
    last = e.frame;
    CHECK(e.bytes[0] >= 0x80 && e.bytes[0] < 0xF0, e.offset, e.bytes[0]);
    const uint8_t type = e.bytes[0] & 0xF0;
    CHECK(e.size == ((type == 0xC0 || type == 0xD0) ? 2 : 3), e.offset, e.size);
    CHECK(e.track < song.tracks, e.track, song.tracks);
    const bool running = data[e.offset] < 0x80;
    CHECK(e.offset + e.size - (running ? 1u : 0u) <= size, e.offset, e.size);
    if (!running) CHECK(data[e.offset] == e.bytes[0], e.offset, data[e.offset]);
    for (uint8_t i = 1; i < e.size; ++i) {
      CHECK(e.bytes[i] < 0x80, e.offset, e.bytes[i]);
      CHECK(data[e.offset + i - (running ? 1 : 0)] == e.bytes[i], e.offset, i);
    }
  }
  static midi_map map;
  midi_map_default(&map);
  auto start = std::make_unique<j6_engine>();
  j6_reset(start.get());
  const std::string text = midi_song_score(song, map, *start, {"fuzz input", "the default", ""});
  score s;
  score_error err;
  CHECK(parse_score(text, &s, &err), err.line, 0);
  CHECK(s.total_frames == song.end_frame + kMidiTailFrames, s.total_frames, song.end_frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  midi_song song;
  midi_error err;
  if (read_midi_file(bytes, &song, &err)) {
    check_accepted(data, size, song);
    return 0;
  }
  CHECK(err.offset <= size, err.offset, size);
  CHECK(!err.reason.empty(), err.offset, 0);
  for (const char ch : err.reason) CHECK(ch >= 0x20 && ch <= 0x7E, err.offset, static_cast<uint8_t>(ch));
  CHECK(song.events.empty() && song.tracks == 0, song.events.size(), song.tracks);
  return 0;
}
