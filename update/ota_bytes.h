// Little-endian field access and fixed-length comparison for the update
// core's wire and flash records.
#pragma once

#include <cstdint>

constexpr uint32_t ota_get_le(const uint8_t* p, uint32_t bytes) {
  uint32_t v = 0;
  for (uint32_t i = bytes; i > 0; --i) v = (v << 8) | p[i - 1];
  return v;
}
constexpr uint16_t ota_get16(const uint8_t* p) { return static_cast<uint16_t>(ota_get_le(p, 2)); }
constexpr uint32_t ota_get32(const uint8_t* p) { return ota_get_le(p, 4); }

constexpr void ota_put_le(uint8_t* p, uint32_t v, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// True when the first `n` bytes at `p` equal those of `text`.
constexpr bool ota_bytes_equal(const uint8_t* p, const char* text, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (p[i] != static_cast<uint8_t>(text[i])) return false;
  }
  return true;
}

// True when the first `n` bytes of `a` and `b` are equal.
constexpr bool ota_same_bytes(const uint8_t* a, const uint8_t* b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
