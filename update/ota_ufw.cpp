// Container header and file table reader.
#include "ota_bytes.h"
#include "ota_container.h"
#include "ota_crc.h"
#include "ota_format.h"
#include "ota_link.h"

uint32_t ota_file_crc[2];

namespace {

struct file_range {
  uint32_t offset, length;
};

// The ranges [offset, offset + length) overlap when each starts before the
// other ends; both ends are proven inside the container, so nothing wraps.
bool overlap(file_range a, file_range b) { return a.offset < b.offset + b.length && b.offset < a.offset + a.length; }

}  // namespace

int ota_ufw(uint8_t* header_buffer, uint32_t* app_offset, uint32_t* app_length, uint32_t* loader_offset,
            uint32_t* loader_length) {
  *app_offset = *app_length = *loader_offset = *loader_length = 0;
  ota_file_crc[J6_OTA_FILE_CRC_APP] = ota_file_crc[J6_OTA_FILE_CRC_LOADER] = 0;
  constexpr uint32_t half = J6_OTA_HEADER_BYTES / 2;
  if (ota_read(0, header_buffer, half) != 0 || ota_read(half, header_buffer + half, half) != 0) return -1;

  uint8_t* h = header_buffer;
  ota_jl_enc(h, J6_OTA_HEADER_SCRAMBLED);
  if (!ota_crc_field_ok(h + J6_OTA_HDR_CRC_AT, J6_OTA_HEADER_SCRAMBLED)) return -2;
  // total_length bounds every file below; it is the container's own claim.
  const uint32_t total = ota_get32(h + J6_OTA_HDR_TOTAL_AT);
  if (total < J6_OTA_MIN_CONTAINER || total > J6_OTA_MAX_CONTAINER) return -2;
  if (ota_get16(h + J6_OTA_HDR_COUNT_AT) != J6_OTA_FILE_COUNT) return -2;
  if (!ota_bytes_equal(h + J6_OTA_HDR_CHIP_AT, J6_OTA_CHIP_NAME, J6_OTA_CHIP_NAME_BYTES)) return -2;
  // The table CRC covers the entries as transmitted, so a tampered table is
  // refused before any entry is unscrambled.
  if (ota_get16(h + J6_OTA_HDR_TABLE_CRC_AT) != ota_crc16(h + J6_OTA_TABLE_AT, J6_OTA_TABLE_BYTES, 0)) return -2;

  bool seen_app = false;
  bool seen_loader = false;
  file_range app{}, loader{};
  for (uint32_t e = 0; e < J6_OTA_FILE_COUNT; ++e) {
    uint8_t* entry = h + J6_OTA_TABLE_AT + e * J6_OTA_ENTRY_BYTES;
    ota_jl_enc(entry, J6_OTA_ENTRY_BYTES);
    // offset, length and span are the container's: the offset is proven
    // inside the container before the length is compared with what remains.
    const file_range r{ota_get32(entry + J6_OTA_ENTRY_OFFSET_AT), ota_get32(entry + J6_OTA_ENTRY_LENGTH_AT)};
    const uint32_t span = ota_get32(entry + J6_OTA_ENTRY_SPAN_AT);
    if (r.offset < J6_OTA_HEADER_BYTES || r.offset > total || r.offset % J6_OTA_FILE_ALIGN != 0) return -3;
    if (r.length < 1 || r.length > total - r.offset) return -3;
    if (span < r.length || span % J6_OTA_SPAN_ALIGN != 0) return -3;
    const uint16_t kind = ota_get16(entry + J6_OTA_ENTRY_KIND_AT);
    const uint16_t crc = ota_get16(entry + J6_OTA_ENTRY_CRC_AT);
    if (kind == J6_OTA_KIND_APP && !seen_app) {
      seen_app = true;
      app = r;
      *app_offset = r.offset;
      *app_length = r.length;
      ota_file_crc[J6_OTA_FILE_CRC_APP] = crc;
    } else if (kind == J6_OTA_KIND_LOADER && !seen_loader) {
      seen_loader = true;
      loader = r;
      *loader_offset = r.offset;
      *loader_length = r.length;
      ota_file_crc[J6_OTA_FILE_CRC_LOADER] = crc;
    } else {
      return -3;  // a repeated or unknown kind
    }
  }
  if (!seen_app || !seen_loader || overlap(app, loader)) return -3;
  if (app.length != J6_OTA_APP_BYTES) return -3;
  if (loader.length < J6_OTA_LOADER_MIN || loader.length > J6_OTA_LOADER_MAX) return -3;
  return 0;
}
