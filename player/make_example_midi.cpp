// Writes examples/ballad.mid, the example song: eight bars of a slow
// ballad as a format 1 file with a tempo track and one track per manual
// (channel 1 upper melody, 2 lower chords, 3 pedal bass).  It uses what a
// real file does: running status, note-on with velocity 0 as note-off, a
// tempo change (a ritardando into the last two bars), meta and SysEx events
// the player skips, drawbar and rotor controllers and the expression pedal.
//
// usage: j6_make_example_midi OUT.mid
#include <cstdio>
#include <string>
#include <vector>

#include "midi_writer.h"

namespace {

constexpr uint16_t kDivision = 96;  // ticks a quarter note
constexpr uint32_t kBar = 4 * kDivision;

// Events of one track at absolute ticks, written with delta times.
struct track {
  struct item {
    uint32_t tick;
    std::string bytes;
  };
  std::vector<item> items;

  void at(uint32_t tick, std::string bytes) { items.push_back({tick, std::move(bytes)}); }
  // Channel messages in running status: a status byte equal to the last
  // one is left out; meta and SysEx events end the running status.
  std::string body(uint32_t end) const {
    std::string b;
    uint32_t now = 0;
    uint8_t running = 0;
    for (const item& i : items) {
      b += smf_vlq(i.tick - now);
      const auto status = static_cast<uint8_t>(i.bytes[0]);
      b += status == running ? i.bytes.substr(1) : i.bytes;
      running = status < 0xF0 ? status : 0;
      now = i.tick;
    }
    return b + smf_end_of_track(end - now);
  }
};

// A note on a channel, written in running status after the first: the
// note-on, and its release as a note-on with velocity 0.
void note(track* t, uint8_t channel, uint32_t tick, uint32_t length, uint8_t key, uint8_t velocity) {
  t->at(tick, smf_bytes({static_cast<uint8_t>(0x90 | channel), key, velocity}));
  t->at(tick + length, smf_bytes({static_cast<uint8_t>(0x90 | channel), key, 0}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: j6_make_example_midi OUT.mid\n");
    return 2;
  }
  const uint32_t end = 10 * kBar;  // after the last release

  track tempo;
  tempo.at(0, smf_bytes({0xFF, 0x03, 6}) + "ballad");                 // track name
  tempo.at(0, smf_bytes({0xFF, 0x58, 4, 4, 2, 24, 8}));               // 4/4
  tempo.at(0, smf_bytes({0xFF, 0x51, 3}) + smf_be(666667, 3));        // 90 a minute
  tempo.at(6 * kBar, smf_bytes({0xFF, 0x51, 3}) + smf_be(800000, 3)); // 75 a minute
  tempo.at(7 * kBar, smf_bytes({0xFF, 0x51, 3}) + smf_be(1000000, 3)); // 60 a minute

  // Upper: a soft registration, the rotor slow, the swell half open and
  // opening over the first two bars, the rotor fast for the climax.
  track upper;
  upper.at(0, smf_bytes({0xF0, 3, 0x7E, 0x7F, 0xF7}));  // a SysEx the player skips
  const uint8_t bars[9] = {127, 95, 127, 0, 0, 0, 0, 0, 0};  // 8 6 8 0 ...
  for (uint8_t i = 0; i < 9; ++i) upper.at(0, smf_bytes({0xB0, static_cast<uint8_t>(12 + i), bars[i]}));
  upper.at(0, smf_bytes({0xB0, 1, 0}));
  for (uint32_t step = 0; step <= 8; ++step)
    upper.at(step * kBar / 4, smf_bytes({0xB0, 11, static_cast<uint8_t>(64 + step * 63 / 8)}));
  upper.at(4 * kBar, smf_bytes({0xB0, 1, 127}));
  upper.at(6 * kBar, smf_bytes({0xB0, 1, 0}));
  const struct {
    uint32_t beat;  // quarter notes from the start
    uint32_t length;
    uint8_t key;
  } melody[] = {{0, 2, 76}, {2, 1, 74}, {3, 1, 72}, {4, 3, 69}, {7, 1, 71},  {8, 2, 72}, {10, 2, 69},
                {12, 3, 67}, {15, 1, 67}, {16, 2, 72}, {18, 1, 74}, {19, 1, 76}, {20, 2, 77}, {22, 2, 76},
                {24, 2, 74}, {26, 1, 72}, {27, 1, 74}, {28, 4, 71}, {32, 6, 72}};
  for (const auto& m : melody) note(&upper, 0, m.beat * kDivision, m.length * kDivision - 8, m.key, 84);

  // Lower: whole-bar chords, C Am F G C Am Dm-G C.
  track lower;
  for (uint8_t i = 0; i < 9; ++i)
    lower.at(0, smf_bytes({0xB1, static_cast<uint8_t>(12 + i), static_cast<uint8_t>(i < 4 ? 95 : 0)}));
  const uint8_t chords[][3] = {{60, 64, 67}, {57, 60, 64}, {57, 60, 65}, {59, 62, 67},
                               {60, 64, 67}, {57, 60, 64}, {57, 62, 65}, {59, 62, 67}};
  for (uint32_t b = 0; b < 8; ++b)
    for (uint8_t k : chords[b]) note(&lower, 1, b * kBar, kBar - 4, k, 70);
  for (uint8_t k : {60, 64, 67}) note(&lower, 1, 8 * kBar, kBar / 2, k, 70);

  // Pedal: the root of each bar, two beats, and the last one held.
  track pedal;
  const uint8_t roots[] = {36, 33, 29, 31, 36, 33, 26, 31, 36};
  for (uint32_t b = 0; b < 9; ++b) note(&pedal, 2, b * kBar, b == 8 ? kBar / 2 : 2 * kDivision, roots[b], 90);

  std::string file = smf_header(1, 4, kDivision);
  for (const track* t : {&tempo, &upper, &lower, &pedal}) {
    // Events at one tick keep the order they were added in.
    std::vector<track::item> sorted = t->items;
    for (size_t i = 1; i < sorted.size(); ++i)
      for (size_t j = i; j > 0 && sorted[j - 1].tick > sorted[j].tick; --j) std::swap(sorted[j - 1], sorted[j]);
    track s{sorted};
    file += smf_chunk("MTrk", s.body(end));
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
