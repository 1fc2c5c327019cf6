// Building Standard MIDI File bytes: the example song's generator and the
// reader's tests write their files with these, byte by byte as stored.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// A variable-length number as stored (7 bits a byte, high bit: more follow).
inline std::string smf_vlq(uint32_t v) {
  std::string s(1, static_cast<char>(v & 0x7F));
  while (v >>= 7) s.insert(s.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return s;
}

inline std::string smf_be(uint32_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

inline std::string smf_bytes(std::initializer_list<uint8_t> b) { return std::string(b.begin(), b.end()); }

// A chunk: four-letter type, 32-bit length, body.
inline std::string smf_chunk(const char* type, const std::string& body) {
  return std::string(type, 4) + smf_be(static_cast<uint32_t>(body.size()), 4) + body;
}

inline std::string smf_header(uint16_t format, uint16_t tracks, uint16_t division) {
  return smf_chunk("MThd", smf_be(format, 2) + smf_be(tracks, 2) + smf_be(division, 2));
}

// One event of a track body: its delta time, then its bytes as given.
inline std::string smf_event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
  return smf_vlq(delta) + smf_bytes(bytes);
}

inline std::string smf_tempo(uint32_t delta, uint32_t us_per_quarter) {
  return smf_vlq(delta) + smf_bytes({0xFF, 0x51, 0x03}) + smf_be(us_per_quarter, 3);
}

inline std::string smf_end_of_track(uint32_t delta) { return smf_event(delta, {0xFF, 0x2F, 0x00}); }
