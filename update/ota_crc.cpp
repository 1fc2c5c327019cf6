#include "ota_crc.h"

uint16_t ota_crc16(const uint8_t* data, uint32_t length, uint16_t initial) {
  uint16_t crc = initial;
  for (uint32_t i = 0; i < length; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      const bool out = (crc & 0x8000u) != 0;
      crc = static_cast<uint16_t>(crc << 1);
      if (out) crc ^= 0x1021u;
    }
  }
  return crc;
}

void ota_keystream(uint8_t* buffer, uint32_t length, uint16_t seed) {
  uint16_t x = seed;
  for (uint32_t i = 0; i < length; ++i) {
    buffer[i] = static_cast<uint8_t>(buffer[i] ^ (x & 0xFFu));
    const bool out = (x & 0x8000u) != 0;
    x = static_cast<uint16_t>(x << 1);
    if (out) x ^= 0x1021u;
  }
}

void ota_jl_enc(uint8_t* buffer, uint32_t length) { ota_keystream(buffer, length, 0xFFFF); }

void j6_ota_xor32(uint8_t* buffer, uint16_t seed) { ota_keystream(buffer, J6_OTA_RECORD_BYTES, seed); }
