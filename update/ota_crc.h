// The two primitives behind every record, file and link check of the update
// core: the 16-bit CRC and the CRC keystream that scrambles container and
// image records.
#pragma once

#include <cstdint>

#include "ota_bytes.h"

// CRC-16, polynomial 0x1021, most significant bit first, no reflection, no
// final XOR (CRC-16/XMODEM when `initial` is 0).  A CRC over data read in
// chunks continues by passing the previous result as `initial`.
uint16_t ota_crc16(const uint8_t* data, uint32_t length, uint16_t initial);

// The CRC field that opens a record of `bytes` bytes (at least 2): ota_crc16
// of bytes 2..bytes-1, little-endian in bytes 0..1.
inline bool ota_crc_field_ok(const uint8_t* record, uint32_t bytes) {
  return ota_get16(record) == ota_crc16(record + 2, bytes - 2, 0);
}
inline void ota_crc_field_put(uint8_t* record, uint32_t bytes) {
  ota_put_le(record, ota_crc16(record + 2, bytes - 2, 0), 2);
}

// The keystream: a 16-bit register x starts at `seed`; each byte is XORed with
// the low 8 bits of x, then x shifts left by one and takes 0x1021 when the bit
// shifted out was 1.  Applying the same seed twice restores the data.
void ota_keystream(uint8_t* buffer, uint32_t length, uint16_t seed);

// The link scrambling: the keystream seeded 0xFFFF.
void ota_jl_enc(uint8_t* buffer, uint32_t length);

// One 32-byte record scrambled with a given seed.
inline constexpr uint32_t J6_OTA_RECORD_BYTES = 32;
void j6_ota_xor32(uint8_t* buffer, uint16_t seed);
