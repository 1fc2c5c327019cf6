// An independent statement of the container and link rules, written bit by
// bit and straight from the layout tables, for the fuzz harnesses to judge
// the device's readers against.  It shares no code with update/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace model {

// A failed cross-check: abort so that the fuzzer (or the replay) reports
// the input.
inline void require(bool ok) {
  if (!ok) std::abort();
}

inline uint32_t le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

// CRC-16/XMODEM one message bit at a time.
inline uint16_t crc16(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    for (int b = 7; b >= 0; --b) {
      const unsigned in = (p[i] >> b) & 1u;
      const unsigned top = (crc >> 15) & 1u;
      crc = static_cast<uint16_t>(crc << 1);
      if (in ^ top) crc ^= 0x1021;
    }
  }
  return crc;
}

// The keystream as an LFSR: output byte = register low byte, then shift.
inline void keystream(uint8_t* p, size_t n, uint16_t seed) {
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    p[i] ^= static_cast<uint8_t>(x);
    x <<= 1;
    if (x & 0x10000u) x ^= 0x11021u;
  }
}

inline bool text_at(const uint8_t* p, const char* s) { return std::memcmp(p, s, std::strlen(s)) == 0; }

// 7-bit unpacking as a bit stream: the low 7 bits of each byte, least
// significant first, regrouped into whole bytes; a trailing partial byte is
// padding.
inline std::vector<uint8_t> unpack(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out((n * 7) / 8, 0);
  for (size_t bit = 0; bit < out.size() * 8; ++bit) {
    const unsigned v = (p[bit / 7] >> (bit % 7)) & 1u;
    out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | (v << (bit % 8)));
  }
  return out;
}

enum class reply { ignored, answer, identity_query };

// Judges one received message (already unpacked) for a read of `length`
// bytes at `offset`.
inline reply judge(const std::vector<uint8_t>& m, uint32_t offset, uint32_t length) {
  if (m.size() < 7 || m.size() > 640 || m[0] != 0x00 || m[1] != 0x59) return reply::ignored;
  const uint32_t n = le(&m[3], 3);
  if (m.size() != size_t{n} + 7) return reply::ignored;
  if (n == 0) return (m[2] == 0x11 && m[6] == 0xFF) ? reply::identity_query : reply::ignored;
  unsigned sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += m[6 + i];
  if (m[6 + n] != static_cast<uint8_t>(~sum)) return reply::ignored;
  if (m[2] != 0x30 || m.size() != size_t{length} + 15 || n != length + 8) return reply::ignored;
  if (le(&m[7], 4) != offset || le(&m[11], 3) != length) return reply::ignored;
  return reply::answer;
}

struct ufw_result {
  int rc;
  uint32_t app_offset, app_length, loader_offset, loader_length;
  uint16_t app_crc, loader_crc;
};

// The header and file table rules; `c` is the whole container as served
// (reads beyond it fail).
inline ufw_result ufw(const uint8_t* c, size_t size) {
  ufw_result r{};
  if (size < 1024) {
    r.rc = -1;
    return r;
  }
  uint8_t h[1024];
  std::memcpy(h, c, 1024);
  keystream(h, 64, 0xFFFF);
  const uint32_t total = le(h + 4, 4);
  if (le(h, 2) != crc16(h + 2, 62) || total < 1024 || total > 0x200000 || le(h + 8, 2) != 2 || !text_at(h + 16, "AC791N") ||
      le(h + 2, 2) != crc16(h + 64, 160)) {
    r.rc = -2;
    return r;
  }
  bool have_app = false, have_loader = false;
  for (int e = 0; e < 2; ++e) {
    uint8_t* t = h + 64 + 80 * e;
    keystream(t, 80, 0xFFFF);
    const uint64_t off = le(t + 8, 4), len = le(t + 12, 4), span = le(t + 16, 4);
    const uint32_t kind = le(t, 2);
    // 64-bit arithmetic: the sums below cannot wrap.
    const bool placed = off >= 1024 && off <= total && off % 256 == 0 && len >= 1 && off + len <= total &&
                        span >= len && span % 32 == 0;
    if (!placed) {
      r.rc = -3;
      return r;
    }
    if (kind == 0 && !have_app) {
      have_app = true;
      r.app_offset = static_cast<uint32_t>(off);
      r.app_length = static_cast<uint32_t>(len);
      r.app_crc = static_cast<uint16_t>(le(t + 4, 2));
    } else if (kind == 100 && !have_loader) {
      have_loader = true;
      r.loader_offset = static_cast<uint32_t>(off);
      r.loader_length = static_cast<uint32_t>(len);
      r.loader_crc = static_cast<uint16_t>(le(t + 4, 2));
    } else {
      r.rc = -3;
      return r;
    }
  }
  const uint64_t a0 = r.app_offset, a1 = a0 + r.app_length, l0 = r.loader_offset, l1 = l0 + r.loader_length;
  const bool disjoint = a1 <= l0 || l1 <= a0;
  r.rc = (disjoint && r.app_length == 0x93000 && r.loader_length >= 64 && r.loader_length <= 20480) ? 0 : -3;
  return r;
}

struct constants {
  uint16_t chip_key, app_record_seed, block_addend;
  uint8_t upper, upper_sub, lower, lower_sub;
};

// The application image rules for an image at offset `at` of the served
// container `c` (reads beyond it fail).
inline int layout(const uint8_t* c, size_t size, uint64_t at, const constants& k) {
  const auto readable = [&](uint64_t from, uint64_t n) { return from + n <= size; };
  if (!readable(at, 160)) return -21;
  uint8_t d[160];
  std::memcpy(d, c + at, 160);
  for (int i = 0; i < 5; ++i) keystream(d + 32 * i, 32, 0xFFFF);
  const auto crc_ok = [](const uint8_t* rec) { return le(rec, 2) == crc16(rec + 2, 30); };
  const uint8_t *r0 = d, *r1 = d + 32, *r2 = d + 64, *r3 = d + 96;
  const uint64_t cfg_len = le(r2 + 8, 4), cfg_off = le(r2 + 4, 4);
  if (!crc_ok(r0) || !text_at(r1 + 16, "uboot.boot") || !text_at(r2 + 16, "isd_config.ini") ||
      !text_at(r3 + 16, "app_dir_head") || le(r3 + 4, 4) != 0x4000 || !crc_ok(r2) || !crc_ok(r3) || cfg_len < 32 ||
      cfg_len > 1024 || cfg_off < 160 || cfg_off > 16383 || cfg_off + cfg_len > 0x4000)
    return -21;
  if (!readable(at + cfg_off, cfg_len) || crc16(c + at + cfg_off, cfg_len) != le(r2 + 2, 2)) return -21;
  const uint8_t* cfg = c + at + cfg_off;
  unsigned t = 0;
  for (int i = 0; i < 16; ++i) t += cfg[i];
  t %= 256;
  if (t >= k.upper) t = k.upper_sub;
  else if (t <= k.lower) t = k.lower_sub;
  unsigned key = 0;
  for (int l = 0; l < 16; ++l)
    if (unsigned(cfg[15 - l] ^ cfg[16 + l]) < t) key |= 1u << l;
  if (key != k.chip_key) return -22;
  if (!readable(at + 0x4000, 64)) return -21;
  uint8_t a[64];
  std::memcpy(a, c + at + 0x4000, 64);
  keystream(a, 32, k.chip_key);
  keystream(a + 32, 32, k.app_record_seed);
  const uint64_t s = le(a + 40, 4), area = le(a + 8, 4);
  if (!crc_ok(a) || !crc_ok(a + 32) || le(a + 4, 4) != 0x02000120 || !text_at(a + 16, "app_area_head") ||
      !text_at(a + 48, "app.bin") || le(a + 36, 4) != 288 || s < 4096 || s > 581564 || area < s + 288 || area > 0x8F000)
    return -23;
  if (!readable(at + 0x4120, s)) return -24;
  std::vector<uint8_t> data(c + at + 0x4120, c + at + 0x4120 + s);
  for (uint64_t b = 0; b < s; b += 32) {
    const uint32_t seed = ((static_cast<uint32_t>(b) / 4 + k.block_addend) ^ k.chip_key) & 0xFFFF;
    keystream(data.data() + b, s - b < 32 ? s - b : 32, static_cast<uint16_t>(seed));
  }
  return crc16(data.data(), s) == le(a + 34, 2) ? 0 : -24;
}

}  // namespace model
