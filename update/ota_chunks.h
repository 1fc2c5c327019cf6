// Helpers of the update run's chunked passes over link and flash data.
#pragma once

#include <cstdint>

#include "ota_pool.h"

// Bytes of the next chunk when `done` of `total` bytes are processed.
constexpr uint32_t ota_chunk_of(uint32_t done, uint32_t total) {
  return total - done < J6_OTA_CHUNK_BYTES ? total - done : J6_OTA_CHUNK_BYTES;
}

// True when the first `n` bytes of `a` and `b` are equal.
constexpr bool ota_same_bytes(const uint8_t* a, const uint8_t* b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
