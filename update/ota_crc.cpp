#include "ota_crc.h"

namespace {

// One register step of the CRC per bit: shift left, take the polynomial when
// a 1 was shifted out.
constexpr uint16_t crc_bit_step(uint16_t crc) {
  const bool out = (crc & 0x8000u) != 0;
  crc = static_cast<uint16_t>(crc << 1);
  return out ? static_cast<uint16_t>(crc ^ 0x1021u) : crc;
}

// crc_table[t] is the register after eight bit steps from t << 8.  The
// CRC is linear over XOR, so feeding a byte b into a register c is
// (c << 8) XOR crc_table[(c >> 8) XOR b]: the byte-wide form of the rule,
// equal to it for every register and byte (the container test recomputes
// it bit by bit).
struct crc_table_t {
  uint16_t v[256];
};
constexpr crc_table_t make_crc_table() {
  crc_table_t t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) c = crc_bit_step(c);
    t.v[i] = c;
  }
  return t;
}
constexpr crc_table_t crc_table = make_crc_table();

}  // namespace

uint16_t ota_crc16(const uint8_t* data, uint32_t length, uint16_t initial) {
  uint16_t crc = initial;
  for (uint32_t i = 0; i < length; ++i) {
    crc = static_cast<uint16_t>((crc << 8) ^ crc_table.v[((crc >> 8) ^ data[i]) & 0xFFu]);
  }
  return crc;
}

void ota_keystream(uint8_t* buffer, uint32_t length, uint16_t seed) {
  uint16_t x = seed;
  for (uint32_t i = 0; i < length; ++i) {
    buffer[i] = static_cast<uint8_t>(buffer[i] ^ (x & 0xFFu));
    x = crc_bit_step(x);
  }
}

void ota_jl_enc(uint8_t* buffer, uint32_t length) { ota_keystream(buffer, length, 0xFFFF); }

void j6_ota_xor32(uint8_t* buffer, uint16_t seed) { ota_keystream(buffer, J6_OTA_RECORD_BYTES, seed); }
