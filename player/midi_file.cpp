#include "midi_file.h"

#include <algorithm>
#include <cstdio>

namespace {

// Scaling: a time is kept exactly as a sum of ticks times microseconds a
// quarter note (or plain ticks for SMPTE).  A hostile file can push that
// sum past 2^64 (delta times below 2^28, a few million of them, tempos
// below 2^24), so sums saturate at 2^64 - 1, which lies far past the
// longest song (frames = sum * 44100 / (division * 10^6), at least
// 2^53 frames for a saturated sum) and is refused as such.
uint64_t add_sat(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t mul_sat(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

constexpr uint32_t kDefaultTempo = 500000;  // microseconds a quarter note: 120 a minute
constexpr uint64_t kRate = 44100;

struct tempo_change {
  uint64_t tick;
  uint32_t us_per_quarter;
};

struct raw_event {
  uint64_t tick;
  midi_file_event ev;
};

std::string hex2(uint8_t b) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", b);
  return s;
}

uint32_t be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

struct reader {
  const uint8_t* p;
  midi_error* err;

  bool fail(size_t at, std::string reason) {
    err->offset = at;
    err->reason = std::move(reason);
    return false;
  }

  // A variable-length number of at most four bytes inside [pos, end).
  bool vlq(size_t* pos, size_t end, const char* what, uint32_t* out) {
    const size_t start = *pos;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (*pos >= end) return fail(start, std::string(what) + " cut short by the end of the track");
      const uint8_t c = p[(*pos)++];
      v = (v << 7) | (c & 0x7Fu);
      if (!(c & 0x80)) {
        *out = v;
        return true;
      }
    }
    return fail(start, std::string(what) + " longer than four bytes");
  }

  // The length of a meta or SysEx event, which must fit in what is left
  // of the track; `pos` is left at its data.
  bool sized(size_t* pos, size_t end, const char* what, uint32_t* len) {
    const size_t at = *pos;
    if (!vlq(pos, end, (std::string(what) + " length").c_str(), len)) return false;
    if (*len > end - *pos)
      return fail(at, std::string(what) + " of " + std::to_string(*len) + " bytes runs past the end of the track (" +
                          std::to_string(end - *pos) + " left)");
    return true;
  }

  // One MTrk chunk's body [pos, end).
  bool track(size_t pos, size_t end, uint16_t index, std::vector<raw_event>* events,
             std::vector<tempo_change>* tempos, uint64_t* end_tick) {
    uint64_t tick = 0;
    uint8_t running = 0;
    while (pos < end) {
      uint32_t delta = 0;
      if (!vlq(&pos, end, "delta time", &delta)) return false;
      tick += delta;
      if (pos >= end) return fail(pos, "track ends after a delta time, without its event");
      const size_t at = pos;
      uint8_t status = p[pos];
      if (status < 0x80) {
        if (running == 0) return fail(at, "data byte " + hex2(status) + " with no running status");
        status = running;
      } else {
        ++pos;
      }
      if (status == 0xFF) {
        if (pos >= end) return fail(pos, "meta event cut short by the end of the track");
        const uint8_t type = p[pos++];
        const size_t len_at = pos;
        uint32_t len = 0;
        if (!sized(&pos, end, "meta event", &len)) return false;
        if (type == 0x51) {
          if (len != 3) return fail(len_at, "tempo event of " + std::to_string(len) + " bytes (3 expected)");
          const uint32_t t = be(p + pos, 3);
          if (t == 0) return fail(pos, "tempo of 0 microseconds a quarter note");
          tempos->push_back({tick, t});
        }
        pos += len;
        if (type == 0x2F) break;  // end of track: the rest of the chunk is not part of it
      } else if (status == 0xF0 || status == 0xF7) {
        uint32_t len = 0;
        if (!sized(&pos, end, "SysEx", &len)) return false;
        pos += len;
      } else if (status >= 0xF0) {
        return fail(at, "status byte " + hex2(status) + " cannot stand in a file");
      } else {
        running = status;
        const uint8_t type = status & 0xF0;
        const size_t n = (type == 0xC0 || type == 0xD0) ? 1 : 2;
        if (n > end - pos) return fail(at, "event " + hex2(status) + " cut short by the end of the track");
        raw_event r{tick, {0, static_cast<uint32_t>(at), index, static_cast<uint8_t>(n + 1), {status, 0, 0}}};
        for (size_t i = 0; i < n; ++i) {
          const uint8_t d = p[pos + i];
          if (d >= 0x80) return fail(pos + i, "byte " + hex2(d) + " where a data byte of " + hex2(status) + " belongs");
          r.ev.bytes[1 + i] = d;
        }
        pos += n;
        events->push_back(r);
      }
    }
    *end_tick = std::max(*end_tick, tick);
    return true;
  }
};

// Ticks to frames: the tempo map as segments, each with the exact time at
// its start as a sum of ticks times microseconds a quarter note.
struct clock_map {
  struct segment {
    uint64_t tick;
    uint64_t start;  // sum of ticks * tempo before `tick`, saturated
    uint32_t tempo;
  };
  std::vector<segment> segments;
  // frames = round(sum * num / den); num <= 44100 * 1001 < 2^26 and
  // den <= 65535 * 10^6 < 2^36, so r * num below stays under 2^62.
  uint64_t num = 0, den = 1;
  bool smpte = false;

  uint64_t frame(uint64_t tick) const {
    uint64_t sum;
    if (smpte) {
      sum = tick;
    } else {
      auto it = std::upper_bound(segments.begin(), segments.end(), tick,
                                 [](uint64_t t, const segment& s) { return t < s.tick; });
      const segment& s = *(it - 1);
      sum = add_sat(s.start, mul_sat(tick - s.tick, s.tempo));
    }
    // sum * num / den rounded, half-way to the later frame, taken as
    // q * num + floor((2 * r * num + den) / (2 * den)) with sum = q * den + r.
    const uint64_t q = sum / den, r = sum % den;
    if (q > kMidiMaxFrame) return kMidiMaxFrame + 1;
    const uint64_t f = q * num + (2 * r * num + den) / (2 * den);
    return f > kMidiMaxFrame ? kMidiMaxFrame + 1 : f;
  }
};

}  // namespace

bool read_midi_file(std::string_view text, midi_song* out, midi_error* err) {
  *out = midi_song{};
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  reader r{p, err};
  if (size > kMidiFileMaxBytes)
    return r.fail(kMidiFileMaxBytes, "file larger than " + std::to_string(kMidiFileMaxBytes) + " bytes");
  if (size < 8 || text.substr(0, 4) != "MThd") return r.fail(0, "not a MIDI file: no MThd header");
  const uint32_t hlen = be(p + 4, 4);
  if (hlen < 6) return r.fail(4, "header length " + std::to_string(hlen) + ", less than 6");
  if (hlen > size - 8)
    return r.fail(4, "header of " + std::to_string(hlen) + " bytes runs past the end of the file (" +
                         std::to_string(size - 8) + " left)");
  midi_song song;
  song.format = static_cast<uint16_t>(be(p + 8, 2));
  song.tracks = static_cast<uint16_t>(be(p + 10, 2));
  song.division = static_cast<uint16_t>(be(p + 12, 2));
  if (song.format == 2) return r.fail(8, "format 2 (independent sequences) is not played");
  if (song.format > 2) return r.fail(8, "unknown format " + std::to_string(song.format));
  if (song.tracks == 0) return r.fail(10, "no tracks");
  if (song.format == 0 && song.tracks != 1)
    return r.fail(10, "format 0 with " + std::to_string(song.tracks) + " tracks (1 expected)");

  clock_map clock;
  if (song.division & 0x8000) {
    const int fps = -static_cast<int8_t>(song.division >> 8);
    const uint32_t per_frame = song.division & 0xFF;
    if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
      return r.fail(12, "SMPTE rate " + std::to_string(fps) + " (24, 25, 29 or 30 expected)");
    if (per_frame == 0) return r.fail(13, "SMPTE division of 0 ticks a frame");
    clock.smpte = true;
    // 29 stands for the 30000/1001 frames a second of drop-frame time code.
    clock.num = fps == 29 ? kRate * 1001 : kRate;
    clock.den = static_cast<uint64_t>(fps == 29 ? 30000 : fps) * per_frame;
  } else {
    if (song.division == 0) return r.fail(12, "division of 0 ticks a quarter note");
    clock.num = kRate;
    clock.den = static_cast<uint64_t>(song.division) * 1000000u;
  }

  std::vector<raw_event> events;
  std::vector<tempo_change> tempos;
  uint64_t end_tick = 0;
  size_t pos = 8 + size_t{hlen};
  for (uint16_t t = 0; t < song.tracks;) {
    if (pos == size)
      return r.fail(pos, "file ends after " + std::to_string(t) + " of " + std::to_string(song.tracks) + " tracks");
    if (size - pos < 8)
      return r.fail(pos, "chunk header cut short: " + std::to_string(size - pos) + " of 8 bytes");
    const uint32_t len = be(p + pos + 4, 4);
    if (len > size - pos - 8)
      return r.fail(pos + 4, "chunk of " + std::to_string(len) + " bytes runs past the end of the file (" +
                                 std::to_string(size - pos - 8) + " left)");
    if (text.substr(pos, 4) == "MTrk") {
      if (!r.track(pos + 8, pos + 8 + len, t, &events, &tempos, &end_tick)) return false;
      ++t;
    }
    pos += 8 + size_t{len};
  }

  // Tempo changes in tick order; at one tick the last in file order holds.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const tempo_change& a, const tempo_change& b) { return a.tick < b.tick; });
  clock.segments.push_back({0, 0, kDefaultTempo});
  for (const tempo_change& c : tempos) {
    clock_map::segment& last = clock.segments.back();
    if (c.tick == last.tick) {
      last.tempo = c.us_per_quarter;
      continue;
    }
    clock.segments.push_back({c.tick, add_sat(last.start, mul_sat(c.tick - last.tick, last.tempo)), c.us_per_quarter});
  }

  song.events.reserve(events.size());
  for (raw_event& e : events) {
    e.ev.frame = clock.frame(e.tick);
    if (e.ev.frame > kMidiMaxFrame)
      return r.fail(e.ev.offset, "event lies past frame " + std::to_string(kMidiMaxFrame) + ", the longest song played");
    song.events.push_back(e.ev);
  }
  song.end_frame = clock.frame(end_tick);
  if (song.end_frame > kMidiMaxFrame)
    return r.fail(size, "song ends past frame " + std::to_string(kMidiMaxFrame) + ", the longest played");
  // The events are in file order, track by track; a stable sort keeps that
  // order among events on one frame.
  std::stable_sort(song.events.begin(), song.events.end(),
                   [](const midi_file_event& a, const midi_file_event& b) { return a.frame < b.frame; });
  *out = std::move(song);
  return true;
}
