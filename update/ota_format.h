// Layout of the update container (UFW) and of its application image: the
// one definition shared by the device's readers and the host-side packer.
// All multi-byte fields are little-endian.
#pragma once

#include <cstdint>

#include "ota_bytes.h"

// ---- Container ------------------------------------------------------------
inline constexpr uint32_t J6_OTA_HEADER_BYTES = 1024;     // read as two 512-byte link reads
inline constexpr uint32_t J6_OTA_HEADER_SCRAMBLED = 64;   // bytes 0..63 scrambled with ota_jl_enc
inline constexpr uint32_t J6_OTA_HDR_CRC_AT = 0;          // ota_crc16 of bytes 2..63
inline constexpr uint32_t J6_OTA_HDR_TABLE_CRC_AT = 2;    // ota_crc16 of the scrambled table
inline constexpr uint32_t J6_OTA_HDR_TOTAL_AT = 4;
inline constexpr uint32_t J6_OTA_HDR_COUNT_AT = 8;
inline constexpr uint32_t J6_OTA_HDR_CHIP_AT = 16;
inline constexpr char J6_OTA_CHIP_NAME[] = "AC791N";
inline constexpr uint32_t J6_OTA_CHIP_NAME_BYTES = sizeof J6_OTA_CHIP_NAME - 1;
inline constexpr uint32_t J6_OTA_MIN_CONTAINER = J6_OTA_HEADER_BYTES;
inline constexpr uint32_t J6_OTA_MAX_CONTAINER = 0x200000;
inline constexpr uint32_t J6_OTA_FILE_COUNT = 2;

// File table: two 80-byte entries, each scrambled by itself with ota_jl_enc.
inline constexpr uint32_t J6_OTA_TABLE_AT = 64;
inline constexpr uint32_t J6_OTA_ENTRY_BYTES = 80;
inline constexpr uint32_t J6_OTA_TABLE_BYTES = J6_OTA_FILE_COUNT * J6_OTA_ENTRY_BYTES;
inline constexpr uint32_t J6_OTA_ENTRY_KIND_AT = 0;
inline constexpr uint32_t J6_OTA_ENTRY_CRC_AT = 4;
inline constexpr uint32_t J6_OTA_ENTRY_OFFSET_AT = 8;
inline constexpr uint32_t J6_OTA_ENTRY_LENGTH_AT = 12;
inline constexpr uint32_t J6_OTA_ENTRY_SPAN_AT = 16;
inline constexpr uint16_t J6_OTA_KIND_APP = 0;
inline constexpr uint16_t J6_OTA_KIND_LOADER = 100;
inline constexpr uint32_t J6_OTA_FILE_ALIGN = 256;   // file offsets
inline constexpr uint32_t J6_OTA_SPAN_ALIGN = 32;    // reserved spans
inline constexpr uint32_t J6_OTA_APP_BYTES = 0x93000;
inline constexpr uint32_t J6_OTA_LOADER_MIN = 64;
inline constexpr uint32_t J6_OTA_LOADER_MAX = 20480;

// ---- 32-byte records (directory, area head) -------------------------------
inline constexpr uint32_t J6_OTA_REC_CRC_AT = 0;          // ota_crc16 of bytes 2..31
inline constexpr uint32_t J6_OTA_REC_DATA_CRC_AT = 2;
inline constexpr uint32_t J6_OTA_REC_DATA_OFFSET_AT = 4;
inline constexpr uint32_t J6_OTA_REC_DATA_LENGTH_AT = 8;
inline constexpr uint32_t J6_OTA_REC_NAME_AT = 16;
inline constexpr uint32_t J6_OTA_REC_NAME_BYTES = 16;

// True when the record's name field holds `name`, compared over the text's
// own length, not its terminator.
template <uint32_t N>
constexpr bool j6_ota_record_named(const uint8_t* record, const char (&name)[N]) {
  return ota_bytes_equal(record + J6_OTA_REC_NAME_AT, name, N - 1);
}

// ---- Application image ----------------------------------------------------
inline constexpr uint32_t J6_OTA_DIR_RECORDS = 5;          // each scrambled with seed 0xFFFF
inline constexpr uint32_t J6_OTA_DIR_BYTES = J6_OTA_DIR_RECORDS * 32;
inline constexpr uint32_t J6_OTA_DIR_REGION = 0x4000;      // the application area starts here
inline constexpr char J6_OTA_BOOT_NAME[] = "uboot.boot";   // record 1
inline constexpr char J6_OTA_CONFIG_NAME[] = "isd_config.ini";  // record 2
inline constexpr char J6_OTA_DIR_HEAD_NAME[] = "app_dir_head";  // record 3
inline constexpr uint32_t J6_OTA_CONFIG_MIN = 32;
inline constexpr uint32_t J6_OTA_CONFIG_MAX = 1024;
inline constexpr uint32_t J6_OTA_CONFIG_OFFSET_MIN = 160;
inline constexpr uint32_t J6_OTA_CONFIG_OFFSET_MAX = 16383;

// Area head at J6_OTA_DIR_REGION: the area record (seed: chip key) and the
// application record (seed: application record seed).
inline constexpr uint32_t J6_OTA_AREA_HEAD_BYTES = 64;
inline constexpr uint32_t J6_OTA_AREA_WORD = 0x02000120;   // area record, offset 4
inline constexpr char J6_OTA_AREA_NAME[] = "app_area_head";
inline constexpr char J6_OTA_APP_NAME[] = "app.bin";
inline constexpr uint32_t J6_OTA_APP_DATA_OFFSET = 288;    // from the area start
inline constexpr uint32_t J6_OTA_APP_DATA_AT = J6_OTA_DIR_REGION + J6_OTA_APP_DATA_OFFSET;
inline constexpr uint32_t J6_OTA_APP_DATA_MIN = 4096;
inline constexpr uint32_t J6_OTA_APP_DATA_MAX = 581564;
inline constexpr uint32_t J6_OTA_AREA_MAX = 0x8F000;
inline constexpr uint32_t J6_OTA_BLOCK_BYTES = 32;         // application data scrambling unit
static_assert(J6_OTA_DIR_REGION + J6_OTA_AREA_MAX == J6_OTA_APP_BYTES, "the largest area ends with the image");
static_assert(J6_OTA_APP_DATA_AT + J6_OTA_APP_DATA_MAX <= J6_OTA_APP_BYTES, "the largest data fit the image");

// Keystream seed of the application data block that starts `d` bytes into
// the data: low 16 bits of ((d / 4) + addend) XOR key.
constexpr uint16_t j6_ota_block_seed(uint32_t d, uint16_t addend, uint16_t key) {
  return static_cast<uint16_t>(((d / 4) + addend) ^ key);
}

// ---- Chip key in the configuration file -----------------------------------
inline constexpr uint32_t J6_OTA_KEY_BYTES = 32;
struct j6_ota_key_thresholds {
  uint8_t upper, upper_sub, lower, lower_sub;
};

// The threshold T: the 8-bit sum of bytes 0..15, substituted at the bounds.
constexpr uint8_t j6_ota_key_threshold(const uint8_t* config, j6_ota_key_thresholds t) {
  uint8_t sum = 0;
  for (uint32_t i = 0; i < 16; ++i) sum = static_cast<uint8_t>(sum + config[i]);
  if (sum >= t.upper) return t.upper_sub;
  if (sum <= t.lower) return t.lower_sub;
  return sum;
}

// Bit l of the key is 1 exactly when (byte[15 - l] XOR byte[16 + l]) < T.
constexpr uint16_t j6_ota_decode_key(const uint8_t* config, j6_ota_key_thresholds t) {
  const uint8_t threshold = j6_ota_key_threshold(config, t);
  uint16_t key = 0;
  for (uint32_t l = 0; l < 16; ++l) {
    if ((config[15 - l] ^ config[16 + l]) < threshold) key = static_cast<uint16_t>(key | (1u << l));
  }
  return key;
}
