// SHA-256 (FIPS 180-4), computed incrementally over data that arrives in
// chunks, in a small caller-owned context without allocation.
#pragma once

#include <cstdint>

struct kest_sha256_ctx {
  uint32_t h[8];       // chaining state H0..H7
  uint64_t count;      // message bytes added so far
  uint8_t block[64];   // the partial message block
  uint32_t fill;       // bytes in `block`, 0..63 between calls
};

inline constexpr uint32_t KEST_SHA256_BYTES = 32;

void kest_sha256_init(kest_sha256_ctx* ctx);
// Adds `length` bytes in order; a length of 0 changes nothing.
void kest_sha256_add(kest_sha256_ctx* ctx, const uint8_t* data, uint32_t length);
// Pads, finishes and writes the digest (H0 first, big-endian).  The context
// is consumed: initialise it again before reuse.
void kest_sha256_end(kest_sha256_ctx* ctx, uint8_t out[KEST_SHA256_BYTES]);
