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
#include "ota_known_release.h"
#include "ota_link.h"
#include "ota_platform.h"
#include "ota_pool.h"
#include "ota_update.h"
#include "trusted_loader.h"

static_assert(J6_OTA_KNOWN_LOADER_LENGTH <= J6_STAGE_BODY_MAX, "the known loader must fit the stage");

namespace {

// The loader file header in `h` (64 bytes, the container's); 0 or -7.
int check_loader_header(const uint8_t* h, uint32_t loader_length) {
  constexpr uint32_t name_bytes = sizeof J6_LOADER_FILE_NAME - 1;
  if (ota_get16(h) != ota_crc16(h + 2, 30, 0)) return J6_OTA_LOADER_HEADER_REFUSED;
  if (ota_get16(h + 32) != ota_crc16(h + 34, 30, 0)) return J6_OTA_LOADER_HEADER_REFUSED;
  if (!ota_bytes_equal(h + 16, J6_LOADER_FILE_NAME, name_bytes)) return J6_OTA_LOADER_HEADER_REFUSED;
  if (!ota_bytes_equal(h + 48, J6_LOADER_FILE_NAME, name_bytes)) return J6_OTA_LOADER_HEADER_REFUSED;
  if (ota_get32(h + 4) != J6_LOADER_BODY_OFFSET) return J6_OTA_LOADER_HEADER_REFUSED;
  // body length S is the container's claim: compared by subtraction, since
  // S + 32 could wrap; ota_ufw proved loader_length >= 64.
  if (ota_get32(h + 8) != loader_length - J6_LOADER_BODY_OFFSET) return J6_OTA_LOADER_HEADER_REFUSED;
  if (ota_get32(h + 40) != J6_LOADER_FIXED_WORD) return J6_OTA_LOADER_HEADER_REFUSED;
  return 0;
}

// SHA-256 of the application image over the link; true when it is the
// known release's.
bool app_is_known_release(uint32_t app_offset) {
  kest_sha256_ctx ctx;
  kest_sha256_init(&ctx);
  for (uint32_t done = 0; done < J6_OTA_APP_BYTES;) {
    const uint32_t n = ota_chunk_of(done, J6_OTA_APP_BYTES);
    if (ota_read(app_offset + done, ota_chunk, n) != 0) return false;
    ++ms;
    kest_sha256_add(&ctx, ota_chunk, n);
    done += n;
  }
  uint8_t digest[KEST_SHA256_BYTES];
  kest_sha256_end(&ctx, digest);
  return ota_same_bytes(digest, J6_OTA_KNOWN_APP_DIGEST, KEST_SHA256_BYTES);
}

// The general body check: body CRC equals C and the loader tag lies in the
// first chunk.  0 or -16.
int check_loader_body(const ota_loader_choice& c) {
  uint16_t crc = 0;
  bool tagged = false;
  for (uint32_t done = 0; done < c.body_length;) {
    const uint32_t n = ota_chunk_of(done, c.body_length);
    if (ota_read(c.body_offset + done, ota_chunk, n) != 0) return J6_OTA_LOADER_REFUSED;
    ++ms;
    crc = ota_crc16(ota_chunk, n, crc);
    if (done == 0) tagged = j6_loader_tag_find(ota_chunk, n) >= 0;
    done += n;
  }
  return crc == c.body_crc && tagged ? 0 : J6_OTA_LOADER_REFUSED;
}

}  // namespace

int j6_ota_verify_payload(uint32_t offset, uint32_t length, uint32_t expected_crc) {
  uint16_t crc = 0;
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = ota_chunk_of(done, length);
    if (ota_read(offset + done, ota_chunk, n) != 0) return J6_OTA_FILE_CRC_DIFFERS;
    ++ms;
    crc = ota_crc16(ota_chunk, n, crc);
    done += n;
  }
  return crc == expected_crc ? 0 : J6_OTA_FILE_CRC_DIFFERS;
}

int kest_ota_hash(uint32_t address, int from_link) {
  for (uint32_t done = 0; done < J6_TRUSTED_LOADER_BYTES;) {
    const uint32_t n = ota_chunk_of(done, J6_TRUSTED_LOADER_BYTES);
    const int rc = from_link != 0 ? ota_read(address + done, ota_chunk, n) : ota_fread(address + done, ota_chunk, n);
    if (rc != 0) return 0;
    ++ms;
    if (!ota_same_bytes(ota_chunk, j6_trusted_loader + done, n)) return 0;
    done += n;
  }
  return 1;
}

int ota_choose_loader(uint32_t app_offset, uint32_t loader_offset, uint32_t loader_length, ota_loader_choice* out) {
  if (ota_read(loader_offset, hdr, J6_LOADER_HEADER_BYTES) != 0) return J6_OTA_LOADER_HEADER_UNREADABLE;
  if (const int rc = check_loader_header(hdr, loader_length); rc != 0) return rc;
  ota_loader_choice c{};
  c.body_offset = loader_offset + J6_LOADER_BODY_OFFSET;
  c.body_length = ota_get32(hdr + 8);
  c.body_crc = ota_get16(hdr + 2);
  const uint16_t header_crc = ota_get16(hdr);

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
