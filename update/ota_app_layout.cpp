// Application image layout check: directory records, configuration file
// and chip key, area head, and the scrambled application data.
#include "ota_bytes.h"
#include "ota_chunks.h"
#include "ota_config.h"
#include "ota_container.h"
#include "ota_crc.h"
#include "ota_format.h"
#include "ota_link.h"
#include "ota_platform.h"
#include "ota_pool.h"

namespace {

uint8_t dir[J6_OTA_DIR_BYTES];
uint8_t area_head[J6_OTA_AREA_HEAD_BYTES];

constexpr j6_ota_key_thresholds device_thresholds{J6_OTA_KEY_T_UPPER, J6_OTA_KEY_T_UPPER_SUB, J6_OTA_KEY_T_LOWER,
                                                  J6_OTA_KEY_T_LOWER_SUB};

bool record_crc_ok(const uint8_t* rec) { return ota_crc_field_ok(rec, J6_OTA_RECORD_BYTES); }

uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

// Step 1: the five directory records, each unscrambled by itself.
int check_directory(uint32_t app_offset) {
  if (ota_read(app_offset, dir, sizeof dir) != 0) return -21;
  for (uint32_t r = 0; r < J6_OTA_DIR_RECORDS; ++r) ota_jl_enc(dir + r * J6_OTA_RECORD_BYTES, J6_OTA_RECORD_BYTES);
  const uint8_t* head = dir;
  const uint8_t* boot = dir + 32;
  const uint8_t* config = dir + 64;
  const uint8_t* dir_head = dir + 96;
  if (!record_crc_ok(head)) return -21;
  if (!j6_ota_record_named(boot, J6_OTA_BOOT_NAME) || !j6_ota_record_named(config, J6_OTA_CONFIG_NAME) ||
      !j6_ota_record_named(dir_head, J6_OTA_DIR_HEAD_NAME))
    return -21;
  if (ota_get32(dir_head + J6_OTA_REC_DATA_OFFSET_AT) != J6_OTA_DIR_REGION) return -21;
  if (!record_crc_ok(config) || !record_crc_ok(dir_head)) return -21;
  // The configuration file's place is the image's claim: both bounds are
  // checked before their sum, which then cannot wrap.
  const uint32_t length = ota_get32(config + J6_OTA_REC_DATA_LENGTH_AT);
  const uint32_t offset = ota_get32(config + J6_OTA_REC_DATA_OFFSET_AT);
  if (length < J6_OTA_CONFIG_MIN || length > J6_OTA_CONFIG_MAX) return -21;
  if (offset < J6_OTA_CONFIG_OFFSET_MIN || offset > J6_OTA_CONFIG_OFFSET_MAX) return -21;
  if (offset + length > J6_OTA_DIR_REGION) return -21;
  return 0;
}

// Step 2: the configuration file, read whole into ota_config_file.
int read_config(uint32_t app_offset) {
  const uint8_t* config = dir + 64;
  const uint32_t length = ota_get32(config + J6_OTA_REC_DATA_LENGTH_AT);
  const uint32_t at = app_offset + ota_get32(config + J6_OTA_REC_DATA_OFFSET_AT);
  uint16_t crc = 0;
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = ota_chunk_of(done, length);
    if (ota_read(at + done, ota_config_file + done, n) != 0) return -21;
    crc = ota_crc16(ota_config_file + done, n, crc);
    done += n;
  }
  return crc == ota_get16(config + J6_OTA_REC_DATA_CRC_AT) ? 0 : -21;
}

// Step 4: the area head at the start of the application area.
int check_area_head(uint32_t app_offset) {
  if (ota_read(app_offset + J6_OTA_DIR_REGION, area_head, sizeof area_head) != 0) return -21;
  uint8_t* area = area_head;
  uint8_t* app = area_head + J6_OTA_RECORD_BYTES;
  j6_ota_xor32(area, J6_OTA_CHIP_KEY);
  j6_ota_xor32(app, J6_OTA_APP_RECORD_SEED);
  if (!record_crc_ok(area) || !record_crc_ok(app)) return -23;
  if (ota_get32(area + J6_OTA_REC_DATA_OFFSET_AT) != J6_OTA_AREA_WORD) return -23;
  if (!j6_ota_record_named(area, J6_OTA_AREA_NAME) || !j6_ota_record_named(app, J6_OTA_APP_NAME)) return -23;
  if (ota_get32(app + J6_OTA_REC_DATA_OFFSET_AT) != J6_OTA_APP_DATA_OFFSET) return -23;
  const uint32_t s = ota_get32(app + J6_OTA_REC_DATA_LENGTH_AT);
  const uint32_t area_size = ota_get32(area + J6_OTA_REC_DATA_LENGTH_AT);
  if (s < J6_OTA_APP_DATA_MIN || s > J6_OTA_APP_DATA_MAX) return -23;
  if (area_size < s + J6_OTA_APP_DATA_OFFSET || area_size > J6_OTA_AREA_MAX) return -23;
  return 0;
}

// Steps 5 and 6: unscramble the data block by block, one running CRC, one
// tick per chunk.  Chunks are multiples of the block size except the last,
// so no block straddles two chunks.
int check_data(uint32_t app_offset) {
  static_assert(J6_OTA_CHUNK_BYTES % J6_OTA_BLOCK_BYTES == 0, "blocks must not straddle chunks");
  const uint8_t* app = area_head + J6_OTA_RECORD_BYTES;
  const uint32_t s = ota_get32(app + J6_OTA_REC_DATA_LENGTH_AT);
  const uint32_t at = app_offset + J6_OTA_APP_DATA_AT;
  uint16_t crc = 0;
  const bool read = ota_chunk_pass<ota_source::link>(at, s, [&crc](uint32_t d, uint32_t n) {
    for (uint32_t b = 0; b < n; b += J6_OTA_BLOCK_BYTES) {
      ota_keystream(ota_chunk + b, min_u32(J6_OTA_BLOCK_BYTES, n - b),
                    j6_ota_block_seed(d + b, J6_OTA_BLOCK_ADDEND, J6_OTA_CHIP_KEY));
    }
    crc = ota_crc16(ota_chunk, n, crc);
    return true;
  });
  return read && crc == ota_get16(app + J6_OTA_REC_DATA_CRC_AT) ? 0 : -24;
}

}  // namespace

int j6_ota_app_layout(uint32_t app_offset) {
  // The whole image must be addressable from app_offset: a wrapped offset
  // could otherwise name the link's go-ahead address.
  if (app_offset > UINT32_MAX - J6_OTA_APP_BYTES) return -21;
  int rc = check_directory(app_offset);
  if (rc == 0) rc = read_config(app_offset);
  if (rc == 0 && j6_ota_decode_key(ota_config_file, device_thresholds) != J6_OTA_CHIP_KEY) rc = -22;
  if (rc == 0) rc = check_area_head(app_offset);
  if (rc == 0) rc = check_data(app_offset);
  return rc;
}
