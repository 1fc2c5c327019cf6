// The MIDI file reader on small byte fixtures written here: the times of
// events through the tempo map and their rounding, the order of events on
// one frame, running status, and every refusal with its byte offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_file.h"
#include "midi_writer.h"

namespace {

// Adds no end-of-track event by itself: the rows append eot() or leave it out on purpose, to test
// a track that just stops.
std::string track(const std::string& events) { return smf_chunk("MTrk", events); }
// Takes four bytes, delta time included, which the offsets below count on: header 14, chunk header
// 8 and this event 4 put the end of a one-track file at 26.
std::string eot() { return smf_end_of_track(0); }

// One channel message as it should come out, with its status byte written in full even where the
// file used running status. b2 is 0 for a message of two bytes.
struct want_event {
  uint64_t frame;
  uint16_t track;
  uint8_t b0, b1, b2;
};

// A fixture and the song it must become. With 229.6875 frames a tick, 96 ticks are 22050 frames,
// 97 are 22279.6875 and go up to 22280, and 5 are 1148.4375 and go down to 1148. Times are rounded
// from the sum of ticks, not delta by delta, or the errors would add up over a long track.
struct good_case {
  const char* name;
  std::string file;
  std::vector<want_event> events;
  // Comes from the end of the longest track, which may lie after the last event: in the format 1
  // row the last event is at tick 10, but the third track ends 86 ticks later, at tick 96 or frame
  // 22050.
  uint64_t end_frame;
};

// 96 ticks a quarter note at 120 a minute: one tick is 229.6875 frames.
const good_case kGood[] = {
    {"running status within a track, over meta and SysEx, velocity 0 as note-off",
     smf_header(0, 1, 96) +
         track(smf_event(0, {0x90, 60, 100}) + smf_event(0, {0xFF, 0x01, 1, 'x'}) + smf_event(96, {60, 0}) +
               smf_event(0, {0xF0, 1, 0xF7}) + smf_event(0, {62, 80}) + smf_event(1, {0x80, 62, 0}) + eot()),
     {{0, 0, 0x90, 60, 100}, {22050, 0, 0x90, 60, 0}, {22050, 0, 0x90, 62, 80}, {22280, 0, 0x80, 62, 0}},
     22280},
    {"format 1 with three tracks: one frame keeps track order, then each track's order",
     smf_header(1, 3, 96) + track(smf_tempo(0, 500000) + smf_event(10, {0xB0, 11, 5}) + eot()) +
         track(smf_event(10, {0x91, 50, 60}) + smf_event(0, {0x81, 50, 0}) + eot()) +
         track(smf_event(0, {0x92, 36, 70}) + smf_event(10, {0xC2, 4}) + smf_end_of_track(86)),
     {{0, 2, 0x92, 36, 70},
      {2297, 0, 0xB0, 11, 5},
      {2297, 1, 0x91, 50, 60},
      {2297, 1, 0x81, 50, 0},
      {2297, 2, 0xC2, 4, 0}},
     22050},
    {"zero-length notes stay on-then-off on one frame",
     smf_header(0, 1, 96) + track(smf_event(5, {0x90, 70, 1}) + smf_event(0, {0x80, 70, 0}) +
                                  smf_event(0, {0x90, 70, 2}) + smf_event(0, {70, 0}) + eot()),
     {{1148, 0, 0x90, 70, 1}, {1148, 0, 0x80, 70, 0}, {1148, 0, 0x90, 70, 2}, {1148, 0, 0x90, 70, 0}},
     1148},
    {"a tempo change on another track, in the middle of a held note",
     // 96 ticks at 0.5 s, then 96 at 0.25 s: the note-off lands at 0.75 s.
     smf_header(1, 2, 96) + track(smf_tempo(0, 500000) + smf_tempo(96, 250000) + eot()) +
         track(smf_event(48, {0x90, 60, 90}) + smf_event(144, {0x80, 60, 0}) + eot()),
     {{11025, 1, 0x90, 60, 90}, {33075, 1, 0x80, 60, 0}},
     33075},
    {"half-way between two frames goes to the later one",
     // 441 ticks a quarter at 5000 us: one tick is exactly half a frame.
     smf_header(0, 1, 441) +
         track(smf_tempo(0, 5000) + smf_event(1, {0x90, 1, 1}) + smf_event(1, {0x90, 2, 1}) +
               smf_event(1, {0x90, 3, 1}) + eot()),
     {{1, 0, 0x90, 1, 1}, {1, 0, 0x90, 2, 1}, {2, 0, 0x90, 3, 1}},
     2},
    {"SMPTE time: 25 frames of 40 ticks a second, tempo ignored",
     smf_header(0, 1, 0xE728) + track(smf_tempo(0, 100) + smf_event(1, {0x90, 60, 1}) + smf_event(999, {60, 0}) + eot()),
     {{44, 0, 0x90, 60, 1}, {44100, 0, 0x90, 60, 0}},
     44100},
    {"SMPTE 29 is 30000/1001 frames a second",
     smf_header(0, 1, 0xE301) + track(smf_event(30, {0x90, 60, 1}) + eot()),
     {{44144, 0, 0x90, 60, 1}},  // 30 * 1001/30000 s = 1.001 s = 44144.1 frames
     44144},
    {"a longer header, chunks of other types and a track without its end",
     smf_header(0, 1, 96).replace(4, 4, smf_be(8, 4)).insert(14, "ab") + smf_chunk("XYZW", "junk") +
         track(smf_event(0, {0xE0, 0, 64}) + smf_event(0, {0xA0, 60, 1}) + smf_event(0, {0xD0, 9})),
     {{0, 0, 0xE0, 0, 64}, {0, 0, 0xA0, 60, 1}, {0, 0, 0xD0, 9, 0}},
     0},
};

TEST(MidiFile, ReadsTimesOrderAndRunningStatus) {
  for (const good_case& c : kGood) {
    midi_song song;
    midi_error err;
    ASSERT_TRUE(read_midi_file(c.file, &song, &err)) << c.name << ": refused at " << err.offset << ": " << err.reason;
    // Stops the test on a mismatch, as the loop below reads song.events by the expected length.
    ASSERT_EQ(song.events.size(), c.events.size()) << c.name;
    for (size_t i = 0; i < c.events.size(); ++i) {
      const midi_file_event& got = song.events[i];
      const want_event& w = c.events[i];
      EXPECT_EQ(got.frame, w.frame) << c.name << ", event " << i;
      EXPECT_EQ(got.track, w.track) << c.name << ", event " << i;
      EXPECT_EQ(got.bytes[0], w.b0) << c.name << ", event " << i;
      EXPECT_EQ(got.bytes[1], w.b1) << c.name << ", event " << i;
      // The third byte of a two-byte message is not looked at; 0 stands in for it, to match the
      // expected row.
      EXPECT_EQ(got.size == 3 ? got.bytes[2] : 0, w.b2) << c.name << ", event " << i;
    }
    EXPECT_EQ(song.end_frame, c.end_frame) << c.name;
  }
}

struct bad_case {
  const char* name;
  std::string file;
  // Counted from the start of the file, and it names the part at fault rather than where reading
  // stopped. A bad chunk length points at the length field, 14 + 4 = 18 for the first track; an
  // overlong delta time points at its first byte, 22; an event cut short points at its status
  // byte, 23.
  size_t offset;
  // Compared as a whole, so a change of wording in the reader must be repeated here.
  const char* reason;
};

// Must stay above the table: objects at namespace scope in one source file are initialised in the
// order they are defined, and the rows below copy this string while they are built.
const std::string kHead = smf_header(0, 1, 96);  // 14 bytes; a track body starts at 22

// The rows follow the reader through a file: header fields, chunks, delta times, then events. For
// the running status row the offset adds up as 14 for the header, 16 for the first track with its
// chunk header, 8 for the second chunk header and 1 for the delta time, which gives 39.
const bad_case kBad[] = {
    {"empty", "", 0, "not a MIDI file: no MThd header"},
    {"another kind of file", "RIFF....WAVEfmt ", 0, "not a MIDI file: no MThd header"},
    {"short header length", smf_chunk("MThd", smf_be(0, 2) + smf_be(1, 2)), 4, "header length 4, less than 6"},
    {"header past the end", kHead.substr(0, 12), 4, "header of 6 bytes runs past the end of the file (4 left)"},
    {"format 2", smf_header(2, 1, 96), 8, "format 2 (independent sequences) is not played"},
    {"unknown format", smf_header(7, 1, 96), 8, "unknown format 7"},
    {"no tracks", smf_header(1, 0, 96), 10, "no tracks"},
    {"format 0 with two tracks", smf_header(0, 2, 96), 10, "format 0 with 2 tracks (1 expected)"},
    {"division 0", smf_header(0, 1, 0), 12, "division of 0 ticks a quarter note"},
    {"SMPTE rate", smf_header(0, 1, 0xE928), 12, "SMPTE rate 23 (24, 25, 29 or 30 expected)"},
    {"SMPTE ticks", smf_header(0, 1, 0xE700), 13, "SMPTE division of 0 ticks a frame"},
    {"no track chunk", kHead, 14, "file ends after 0 of 1 tracks"},
    {"fewer tracks than declared", smf_header(1, 2, 96) + track(eot()), 26, "file ends after 1 of 2 tracks"},
    {"truncated chunk header", kHead + "MTr", 14, "chunk header cut short: 3 of 8 bytes"},
    {"truncated chunk", kHead + smf_chunk("MTrk", eot()).substr(0, 10), 18,
     "chunk of 4 bytes runs past the end of the file (2 left)"},
    {"running status does not cross into the next track",
     smf_header(1, 2, 96) + track(smf_event(0, {0x90, 60, 1}) + eot()) + track(smf_event(0, {61, 1}) + eot()), 39,
     "data byte 0x3D with no running status"},
    {"data before any status", kHead + track(smf_event(0, {60, 1})), 23, "data byte 0x3C with no running status"},
    {"event cut by the track's end", kHead + track(smf_event(0, {0x90, 60})), 23,
     "event 0x90 cut short by the end of the track"},
    {"status inside an event", kHead + track(smf_event(0, {0x90, 60, 0x80})), 25,
     "byte 0x80 where a data byte of 0x90 belongs"},
    {"delta time of five bytes", kHead + track(smf_bytes({0x81, 0x80, 0x80, 0x80, 0x00})), 22,
     "delta time longer than four bytes"},
    {"delta time cut short", kHead + track(smf_bytes({0x81})), 22, "delta time cut short by the end of the track"},
    {"delta time and no event", kHead + track(smf_bytes({0x00})), 23,
     "track ends after a delta time, without its event"},
    {"meta past the track", kHead + track(smf_bytes({0x00, 0xFF, 0x01, 0x05, 'a'})), 25,
     "meta event of 5 bytes runs past the end of the track (1 left)"},
    {"SysEx past the track", kHead + track(smf_bytes({0x00, 0xF0, 0x7F})), 24,
     "SysEx of 127 bytes runs past the end of the track (0 left)"},
    {"tempo of two bytes", kHead + track(smf_bytes({0x00, 0xFF, 0x51, 0x02, 1, 2})), 25,
     "tempo event of 2 bytes (3 expected)"},
    {"tempo 0", kHead + track(smf_tempo(0, 0)), 26, "tempo of 0 microseconds a quarter note"},
    {"real-time status in a file", kHead + track(smf_bytes({0x00, 0xF8})), 23,
     "status byte 0xF8 cannot stand in a file"},
    {"a song too long", kHead + track(smf_tempo(0, 0xFFFFFF) + smf_event(0x0FFFFFFF, {0x90, 1, 1})), 33,
     "event lies past frame 4294967295, the longest song played"},
};

// Some 2^40 ticks at the slowest tempo: the exact time passes 2^64 and
// must read as past the longest song, not wrap into a short one.
std::string longest_silence() {
  // 0xFFFFFF is the largest tempo that three bytes can hold, about 16.8 seconds a quarter note.
  std::string body = smf_tempo(0, 0xFFFFFF);
  // 0x0FFFFFFF is the longest delta time that four bytes can hold. The events are empty text
  // events, so no channel message lies past the limit and the refusal has to come from the length
  // of the song. 4100 of them make about 1.1006e12 ticks, and that count times the tempo is about
  // 1.8465e19, just over 2^64.
  for (int i = 0; i < 4100; ++i) body += smf_event(0x0FFFFFFF, {0xFF, 0x01, 0x00});
  // 0x7FFF is the largest number of ticks a quarter note, since the top bit of the division marks
  // SMPTE time. Even with ticks this short the song runs to some 2.5e13 frames, far past the
  // limit.
  return smf_header(0, 1, 0x7FFF) + track(body + eot());
}

TEST(MidiFile, RefusesMalformedFilesWithOffsetAndReason) {
  for (const bad_case& c : kBad) {
    midi_song song;
    midi_error err;
    EXPECT_FALSE(read_midi_file(c.file, &song, &err)) << c.name;
    EXPECT_EQ(err.offset, c.offset) << c.name;
    EXPECT_EQ(err.reason, c.reason) << c.name;
    // A refusal must not hand over the events read before the fault, as in the row for a song too
    // long or the one where the second track is bad.
    EXPECT_TRUE(song.events.empty()) << c.name;
  }
  // Kept out of the table because its expected offset is the size of the file itself, and held in
  // a variable so that the text can be both read and measured.
  const std::string silence = longest_silence();
  midi_song song;
  midi_error err;
  EXPECT_FALSE(read_midi_file(silence, &song, &err));
  // No single event is to blame when the silence is too long, so the offset is the end of the
  // file.
  EXPECT_EQ(err.offset, silence.size());
  EXPECT_EQ(err.reason, "song ends past frame 4294967295, the longest played");
}

}  // namespace
