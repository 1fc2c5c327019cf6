// The host programs' hashes.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t kFnv64Basis = 0xCBF29CE484222325ull;
inline constexpr uint64_t kFnv64Prime = 0x100000001B3ull;
// Start value of the 16-bit-unit variant used by the reference-hash programs.
inline constexpr uint64_t kPcm16Start = 0x14650FB0739D0383ull;

// FNV-1a 64 over bytes.
inline uint64_t fnv1a64(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnv64Prime;
  return h;
}

// FNV-1a step on 16-bit units: each sample taken as an unsigned 16-bit value.
inline uint64_t fnv1a64_units16(uint64_t h, const int16_t* samples, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint16_t>(samples[i])) * kFnv64Prime;
  return h;
}
