/*
 * Collects message bytes in the context's block and folds the block into the chaining state each
 * time it fills. Init comes first, then any number of adds, then one end, whose padding takes the
 * same byte path as the data. All changing state is in the caller's context, so separate contexts
 * do not disturb each other.
 */
#include "native_digest.h"

namespace {

constexpr uint32_t k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t initial_h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31: at 0 the left shift would be by 32, which is undefined.
constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Compresses the full `block` into `h`.
void transform(kest_sha256_ctx* ctx) {
  uint32_t w[64];
  for (int t = 0; t < 16; ++t) {
    const uint8_t* p = ctx->block + 4 * t;
    // Assembles big-endian words bytewise, so host byte order and alignment do not matter.
    w[t] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
  for (int t = 16; t < 64; ++t) {
    const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint32_t a = ctx->h[0], b = ctx->h[1], c = ctx->h[2], d = ctx->h[3];
  uint32_t e = ctx->h[4], f = ctx->h[5], g = ctx->h[6], hh = ctx->h[7];
  for (int t = 0; t < 64; ++t) {
    const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[t] + w[t];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // Shifts from the last variable backwards, so each old value is read before it is overwritten;
    // e needs the old d.
    hh = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  ctx->h[0] += a;
  ctx->h[1] += b;
  ctx->h[2] += c;
  ctx->h[3] += d;
  ctx->h[4] += e;
  ctx->h[5] += f;
  ctx->h[6] += g;
  ctx->h[7] += hh;
}

void add_byte(kest_sha256_ctx* ctx, uint8_t byte) {
  ctx->block[ctx->fill++] = byte;
  // Compressing at once keeps fill below 64 between calls, so the next byte has room.
  if (ctx->fill == sizeof ctx->block) {
    transform(ctx);
    ctx->fill = 0;
  }
}

}  // namespace

void kest_sha256_init(kest_sha256_ctx* ctx) {
  for (int i = 0; i < 8; ++i) ctx->h[i] = initial_h[i];
  ctx->count = 0;
  ctx->fill = 0;
}

void kest_sha256_add(kest_sha256_ctx* ctx, const uint8_t* data, uint32_t length) {
  ctx->count += length;
  for (uint32_t i = 0; i < length; ++i) add_byte(ctx, data[i]);
}

void kest_sha256_end(kest_sha256_ctx* ctx, uint8_t out[KEST_SHA256_BYTES]) {
  // Padding bypasses count, so this covers message bytes only: 3 bytes give 24.
  const uint64_t bits = ctx->count * 8;
  // With fill 3, the marker makes it 4 and zeros run to 56. With fill 60, it becomes 61, three
  // zeros complete and compress that block, and 56 more go into a new one.
  add_byte(ctx, 0x80);
  while (ctx->fill != 56) add_byte(ctx, 0x00);
  // These eight bytes take fill from 56 to 64, triggering the last compression before h is read.
  for (int i = 7; i >= 0; --i) add_byte(ctx, static_cast<uint8_t>(bits >> (8 * i)));
  for (int i = 0; i < 8; ++i) {
    out[4 * i + 0] = static_cast<uint8_t>(ctx->h[i] >> 24);
    out[4 * i + 1] = static_cast<uint8_t>(ctx->h[i] >> 16);
    out[4 * i + 2] = static_cast<uint8_t>(ctx->h[i] >> 8);
    out[4 * i + 3] = static_cast<uint8_t>(ctx->h[i]);
  }
}
