// The Standard MIDI File reader: format 0 and 1 files into channel
// messages stamped with the frame, at 44100 Hz, at which each one sounds.
//
// What it reads: the MThd header (a longer header's extra bytes are
// skipped), then the declared number of MTrk chunks; chunks of any other
// type are skipped.  In a track: delta times (at most four bytes), channel
// messages with running status, SysEx (F0 and F7) and meta events, which
// are skipped, except the tempo (FF 51) and the end of track (FF 2F), after
// which the rest of the chunk is ignored.  Running status carries over meta
// and SysEx events, as many writers assume, but not from one track to the
// next.  Tempo changes may stand on any track and apply to every track from
// their tick on; until the first, the tempo is 120 quarter notes a minute.
// A division with the top bit set counts SMPTE frames (24, 25, 29.97 or 30
// a second) and ignores tempo.
//
// Times: an event's time is counted from the file's time 0 through the
// tempo map, exactly (integer arithmetic throughout), and rounded to the
// nearest frame; a time exactly half-way between two frames goes to the
// later one.  Events on the same frame keep the file's order: track by
// track in the order the tracks appear, each track in its own order.
//
// Every fault is refused with the byte offset where it was found and a
// reason; nothing is returned then.  Lengths are checked against what is
// left before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The largest file read: far more than any real song needs.
inline constexpr size_t kMidiFileMaxBytes = 4u << 20;
// The latest frame an event may fall on (some 27 hours).
inline constexpr uint64_t kMidiMaxFrame = UINT32_MAX;

struct midi_file_event {
  uint64_t frame;    // when it sounds
  uint32_t offset;   // of its first byte in the file (the status byte, or the first data byte under running status)
  uint16_t track;    // 0-based, in file order
  uint8_t size;      // 2 or 3
  uint8_t bytes[3];  // status first, always a channel message
};

struct midi_song {
  uint16_t format = 0;
  uint16_t tracks = 0;
  uint16_t division = 0;       // as stored
  uint64_t end_frame = 0;      // the latest end of track
  std::vector<midi_file_event> events;  // in frame order
};

struct midi_error {
  size_t offset = 0;
  std::string reason;
};

// Reads a whole file.  On a fault fills `err` and answers false, leaving
// `out` empty.
bool read_midi_file(std::string_view bytes, midi_song* out, midi_error* err);
