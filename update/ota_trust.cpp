// Loader trust: steps 4 and 5 of the update run, and the two verification
// passes it shares with the stage claim.  Every byte read here comes from
// the container (attacker-controlled) or from flash another owner may have
// written; nothing is written.
#include "ota_trust.h"

#include "native_digest.h"
#include "ota_buffers.h"
#include "ota_bytes.h"
#include "ota_chunks.h"
#include "ota_container.h"
#include "ota_crc.h"
#include "ota_format.h"
#include "ota_known_release.h"
#include "ota_link.h"
#include "ota_platform.h"
#include "ota_pool.h"
#include "ota_update.h"
#include "trusted_loader.h"

static_assert(J6_OTA_KNOWN_LOADER_LENGTH <= J6_STAGE_BODY_MAX, "the known loader must fit the stage");

namespace {

// The loader file header in `h` (two 32-byte records, the container's); 0 or -7.
int check_loader_header(const uint8_t* h, uint32_t loader_length) {
  const uint8_t* first = h;
  const uint8_t* second = h + J6_OTA_RECORD_BYTES;
  if (!ota_crc_field_ok(first, J6_OTA_RECORD_BYTES) || !ota_crc_field_ok(second, J6_OTA_RECORD_BYTES)) {
    return J6_OTA_LOADER_HEADER_REFUSED;
  }
  if (!j6_ota_record_named(first, J6_LOADER_FILE_NAME) || !j6_ota_record_named(second, J6_LOADER_FILE_NAME)) {
    return J6_OTA_LOADER_HEADER_REFUSED;
  }
  if (ota_get32(first + J6_OTA_REC_DATA_OFFSET_AT) != J6_LOADER_BODY_OFFSET) return J6_OTA_LOADER_HEADER_REFUSED;
  // body length S is the container's claim: compared by subtraction, since
  // S + 32 could wrap; ota_ufw proved loader_length >= 64.
  if (ota_get32(first + J6_OTA_REC_DATA_LENGTH_AT) != loader_length - J6_LOADER_BODY_OFFSET) {
    return J6_OTA_LOADER_HEADER_REFUSED;
  }
  if (ota_get32(second + J6_LOADER_FIXED_WORD_AT) != J6_LOADER_FIXED_WORD) return J6_OTA_LOADER_HEADER_REFUSED;
  return 0;
}

// SHA-256 of the application image over the link; true when it is the
// known release's.
bool app_is_known_release(uint32_t app_offset) {
  kest_sha256_ctx ctx;
  kest_sha256_init(&ctx);
  const bool read = ota_chunk_pass<ota_source::link>(app_offset, J6_OTA_APP_BYTES, [&ctx](uint32_t, uint32_t n) {
    kest_sha256_add(&ctx, ota_chunk, n);
    return true;
  });
  if (!read) return false;
  uint8_t digest[KEST_SHA256_BYTES];
  kest_sha256_end(&ctx, digest);
  return ota_same_bytes(digest, J6_OTA_KNOWN_APP_DIGEST, KEST_SHA256_BYTES);
}

// The general body check: body CRC equals C and the loader tag lies in the
// first chunk.  0 or -16.
int check_loader_body(const ota_loader_choice& c) {
  uint16_t crc = 0;
  bool tagged = false;
  const bool read = ota_chunk_pass<ota_source::link>(c.body_offset, c.body_length, [&](uint32_t done, uint32_t n) {
    crc = ota_crc16(ota_chunk, n, crc);
    if (done == 0) tagged = j6_loader_tag_find(ota_chunk, n) >= 0;
    return true;
  });
  return read && crc == c.body_crc && tagged ? 0 : J6_OTA_LOADER_REFUSED;
}

}  // namespace

int j6_ota_verify_payload(uint32_t offset, uint32_t length, uint32_t expected_crc) {
  uint16_t crc = 0;
  const bool read = ota_chunk_pass<ota_source::link>(offset, length, [&crc](uint32_t, uint32_t n) {
    crc = ota_crc16(ota_chunk, n, crc);
    return true;
  });
  return read && crc == expected_crc ? 0 : J6_OTA_FILE_CRC_DIFFERS;
}

int kest_ota_hash(uint32_t address, int from_link) {
  const auto same = [](uint32_t done, uint32_t n) { return ota_same_bytes(ota_chunk, j6_trusted_loader + done, n); };
  const bool equal = from_link != 0 ? ota_chunk_pass<ota_source::link>(address, J6_TRUSTED_LOADER_BYTES, same)
                                    : ota_chunk_pass<ota_source::flash>(address, J6_TRUSTED_LOADER_BYTES, same);
  return equal ? 1 : 0;
}

int ota_choose_loader(uint32_t app_offset, uint32_t loader_offset, uint32_t loader_length, ota_loader_choice* out) {
  if (ota_read(loader_offset, hdr, J6_LOADER_HEADER_BYTES) != 0) return J6_OTA_LOADER_HEADER_UNREADABLE;
  if (const int rc = check_loader_header(hdr, loader_length); rc != 0) return rc;
  ota_loader_choice c{};
  c.body_offset = loader_offset + J6_LOADER_BODY_OFFSET;
  c.body_length = ota_get32(hdr + J6_OTA_REC_DATA_LENGTH_AT);
  c.body_crc = ota_get16(hdr + J6_OTA_REC_DATA_CRC_AT);
  const uint16_t header_crc = ota_get16(hdr + J6_OTA_REC_CRC_AT);

  const bool known_loader = c.body_crc == J6_OTA_KNOWN_LOADER_CRC && header_crc == J6_OTA_KNOWN_LOADER_HEADER_CRC &&
                            c.body_length == J6_OTA_KNOWN_LOADER_LENGTH;
  if (known_loader && app_is_known_release(app_offset)) {
    // The release the device knows: its image is trusted by digest and its
    // loader is staged from the link as the device's own.
    c.from_link = true;
    c.foreign = false;
    *out = c;
    return 0;
  }
  if (const int rc = j6_ota_app_layout(app_offset); rc != 0) return rc;
  if (!known_loader && (c.body_length < J6_LOADER_BODY_MIN || c.body_length > J6_STAGE_BODY_MAX)) {
    return J6_OTA_LOADER_REFUSED;
  }
  if (const int rc = check_loader_body(c); rc != 0) return rc;
  c.foreign = !(c.body_length == J6_TRUSTED_LOADER_BYTES && kest_ota_hash(c.body_offset, 1) == 1);
  c.from_link = c.foreign;
  *out = c;
  return 0;
}
