// The project record's validity rules written out by byte offset, apart
// from the firmware's own tables, for the tests and the fuzzer to judge
// j6_project_valid against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint32_t oracle_fnv1a32(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Stores the checksum of bytes 0..119 at 120..123, little-endian.
inline void oracle_reseal(uint8_t* r) {
  const uint32_t h = oracle_fnv1a32(r, 120);
  for (int i = 0; i < 4; ++i) r[120 + i] = static_cast<uint8_t>(h >> (8 * i));
}

// Offsets 86..119: the largest valid value of each byte.
inline constexpr uint8_t oracle_setting_top[34] = {11, 47, 1, 1, 1, 1, 100, 100, 100, 1, 3, 6, 100, 100, 100, 1, 100,
                                                   100, 100, 150, 150, 150, 100, 100, 90, 100, 4, 100, 100, 100, 8, 2,
                                                   2, 1};

inline bool oracle_valid(const uint8_t* r) {
  if (std::memcmp(r, "JJP6\x06\x00\x00\x00", 8) != 0) return false;
  const uint32_t stored = r[120] | r[121] << 8 | r[122] << 16 | static_cast<uint32_t>(r[123]) << 24;
  if (stored != oracle_fnv1a32(r, 120)) return false;
  for (int i = 8; i < 35; ++i)
    if (r[i] > 8) return false;
  for (int z = 0; z < 4; ++z) {
    const uint8_t* b = r + 35 + 6 * z;
    if (b[2] == 255) continue;
    if (b[2] > 1 || b[1] < b[0] || b[1] > 26 || b[3] > 2 || b[5] > 100) return false;
    if (b[4] > 4 && b[4] < 252) return false;  // signed -4..+4
  }
  for (int i = 59; i < 86; ++i)
    if (r[i] > 13) return false;
  for (int i = 86; i < 120; ++i) {
    const uint8_t v = r[i];
    if (v > oracle_setting_top[i - 86]) return false;
    if (i == 96 && v < 2) return false;                          // percussion harmonic 2 or 3
    if (i >= 105 && i <= 107 && v != 0 && v < 50) return false;  // speed percent 0 or 50..150
  }
  return true;
}
