// A flood of MIDI inside one stretch of the timeline: more events than the
// plugin's queue holds.  The messages that end sound are kept before
// anything else, so no note outlives its note-off; the count of what was
// dropped reaches the host's log, never from inside run().
#include "plugin_lilv_host.h"

namespace {

constexpr uint32_t kCycle = 4096;
constexpr uint32_t kNotes = 12;
constexpr uint32_t kFlood = 12000;

// One cycle: twelve notes on the three manuals at frame 0, kFlood drive
// changes across the cycle, and every note's note-off at frame 4000 (the
// last four as note-ons of velocity 0).
std::vector<timed_midi> flood_cycle() {
  std::vector<timed_midi> ev;
  for (uint32_t n = 0; n < kNotes; ++n)
    ev.push_back({0, 3, {static_cast<uint8_t>(0x90 | (n % 3)), static_cast<uint8_t>(48 + n), 100}});
  for (uint32_t i = 0; i < kFlood; ++i)
    ev.push_back({i * 4000 / kFlood, 3, {0xB0, 70, static_cast<uint8_t>(i % 128)}});
  for (uint32_t n = 0; n < kNotes; ++n) {
    const uint8_t status = n < kNotes - 4 ? 0x80 : 0x90;
    ev.push_back({4000, 3, {static_cast<uint8_t>(status | (n % 3)), static_cast<uint8_t>(48 + n), 0}});
  }
  return ev;
}

// Frames of sound in `cycles` quiet cycles after the flood.
struct after_flood {
  uint64_t sounding_frames_last_second = 0;
  uint64_t allocations = 0;
};
after_flood play_flood(instance& in, uint32_t quiet_cycles) {
  after_flood r;
  r.allocations += in.run(kCycle, flood_cycle());
  for (uint32_t c = 0; c < quiet_cycles; ++c) {
    r.allocations += in.run(kCycle, {});
    if (c + 11 >= quiet_cycles)  // the last 11 cycles: about a second
      for (uint32_t i = 0; i < kCycle; ++i)
        if (in.left[i] != 0.0f || in.right[i] != 0.0f) ++r.sounding_frames_last_second;
  }
  return r;
}

// How many events the flood loses: the queue takes every note-on and drive
// change until only its release slots are left, then only the note-offs.
constexpr uint32_t kDropped = kNotes + kFlood - (8192 - 2048);

TEST(PluginFlood, NoNoteOutlivesItsNoteOffAndTheWorkerLogsTheDrops) {
  for (int timing : {0, 1}) {
    instance in(44100, kCycle, timing);
    const after_flood r = play_flood(in, 30);  // 2.8 s after the note-offs
    EXPECT_EQ(r.allocations, 0u);
    EXPECT_EQ(r.sounding_frames_last_second, 0u) << "a note still sounds; timing " << timing;
    const std::string want = std::to_string(kDropped) + " MIDI events dropped";
    EXPECT_NE(in.services.log.find(want), std::string::npos) << "log: '" << in.services.log << "'";
  }
}

// Without a worker the count waits for the next call outside run().
TEST(PluginFlood, WithoutAWorkerTheNextNonRealTimeCallLogsTheDrops) {
  instance in(44100, kCycle, 0, false);
  const after_flood r = play_flood(in, 30);
  EXPECT_EQ(r.sounding_frames_last_second, 0u);
  EXPECT_EQ(in.services.log, "") << "logged from inside run()";
  // A new timing chosen on its control restarts the timeline inside run(),
  // which must not log either.
  in.set_control(static_cast<uint32_t>(port_index("timing")), 1.0f);
  in.run(kCycle, {});
  EXPECT_EQ(in.services.log, "") << "logged from inside run() on a new timing";
  save_state(in);
  EXPECT_NE(in.services.log.find(std::to_string(kDropped) + " MIDI events dropped (" + std::to_string(kDropped) +
                                 " so far)"),
            std::string::npos)
      << "log: '" << in.services.log << "'";
  // Told once: a second save has nothing new to say.
  const std::string once = in.services.log;
  save_state(in);
  EXPECT_EQ(in.services.log, once);
}

// The map decides which controllers end sound: all notes off and panic do.
TEST(PluginFlood, AllNotesOffAndPanicAreKeptAsNoteOffsAre) {
  static midi_map map;
  midi_map_default(&map);
  const struct {
    uint8_t bytes[3];
    bool ends;
  } cases[] = {
      {{0x80, 60, 0}, true},    {{0x9F, 60, 0}, true},   {{0x90, 60, 1}, false}, {{0xB3, 123, 0}, true},
      {{0xB0, 120, 0}, true},   {{0xB0, 121, 0}, false}, {{0xB0, 70, 0}, false}, {{0xB0, 0x80, 0}, false},
      {{0x80, 0x80, 0}, false}, {{0xE0, 0, 64}, false},  {{0xF8, 0, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(midi_ends_sound(&map, c.bytes, 3), c.ends) << std::hex << +c.bytes[0] << " " << +c.bytes[1];
  EXPECT_FALSE(midi_ends_sound(&map, cases[0].bytes, 2));
}

}  // namespace
