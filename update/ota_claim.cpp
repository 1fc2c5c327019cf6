// Stage ownership: which stages the update takes is stated, as byte
// patterns, in ota_claim.h.  Everything read here may have been written by
// another owner, or left half-written by an interrupted run of ours;
// nothing is written.
#include "ota_claim.h"

#include "ota_buffers.h"
#include "ota_bytes.h"
#include "ota_chunks.h"
#include "ota_crc.h"
#include "ota_known_release.h"
#include "ota_platform.h"
#include "ota_pool.h"
#include "ota_update.h"
#include "trusted_loader.h"

namespace {

constexpr uint32_t builtin_staged_length = J6_STAGE_HEADER_BYTES + J6_TRUSTED_LOADER_BYTES;

enum class check { yes, no, unreadable };

// CRC of the first `length` staged bytes equals the known release's.
check staged_is_known_loader(uint32_t length) {
  uint16_t crc = 0;
  const bool read = ota_chunk_pass<ota_source::flash>(J6_STAGE_BODY_AT, length, [&crc](uint32_t, uint32_t n) {
    crc = ota_crc16(ota_chunk, n, crc);
    return true;
  });
  if (!read) return check::unreadable;
  return crc == J6_OTA_KNOWN_LOADER_CRC ? check::yes : check::no;
}

// The staged loader of `staged_length` (header included, already bounded)
// is the built-in one, the known release's or carries the loader tag.
check staged_loader_recognised(uint32_t staged_length) {
  const uint32_t body = staged_length - J6_STAGE_HEADER_BYTES;
  if (staged_length == builtin_staged_length && kest_ota_hash(J6_STAGE_BODY_AT, 0) == 1) return check::yes;
  if (body == J6_OTA_KNOWN_LOADER_LENGTH) {
    const check known = staged_is_known_loader(body);
    if (known != check::no) return known;
  }
  const uint32_t window = body < J6_OTA_CHUNK_BYTES ? body : J6_OTA_CHUNK_BYTES;
  if (ota_fread(J6_STAGE_BODY_AT, ota_chunk, window) != 0) return check::unreadable;
  return j6_loader_tag_find(ota_chunk, window) >= 0 ? check::yes : check::no;
}

// The commit slot holds nothing of another owner's.
bool commit_slot_read_ours() { return ota_fread(J6_COMMIT_AT, parm, J6_COMMIT_BYTES) == 0 && j6_commit_slot_ours(parm); }

// A stage whose valid header names `length` staged bytes holds a family
// loader, and its commit slot nothing of another owner's.
bool family_content(uint32_t length) {
  if (length < J6_STAGED_LENGTH_MIN || length > J6_STAGED_LENGTH_MAX) return false;
  return commit_slot_read_ours() && staged_loader_recognised(length) == check::yes;
}

bool in_slot(uint32_t address, uint32_t at, uint32_t n) { return address >= at && address < at + n; }

// L erased, T a remnant of a family tag, C settled, every byte of R 0x00 or
// 0xFF.  One tick per chunk, up to the first that fails.
bool stage_blank() {
  for (uint32_t done = 0; done < J6_STAGE_BYTES; done += J6_OTA_CHUNK_BYTES) {
    const uint32_t base = J6_STAGE_BASE + done;
    if (ota_fread(base, ota_chunk, J6_OTA_CHUNK_BYTES) != 0) return false;
    ++ms;
    const bool record_sector = base >= J6_STAGE_RECORD_SECTOR;
    for (uint32_t i = 0; i < J6_OTA_CHUNK_BYTES; ++i) {
      const uint32_t address = base + i;
      if (in_slot(address, J6_OWNER_AT, J6_OWNER_BYTES) || in_slot(address, J6_COMMIT_AT, J6_COMMIT_BYTES)) continue;
      if (ota_chunk[i] != 0xFF && !(record_sector && ota_chunk[i] == 0x00)) return false;
    }
    if (in_slot(J6_OWNER_AT, base, J6_OTA_CHUNK_BYTES) && !j6_owner_tag_partial(ota_chunk + (J6_OWNER_AT - base))) {
      return false;
    }
    if (in_slot(J6_COMMIT_AT, base, J6_OTA_CHUNK_BYTES) && !j6_commit_slot_settled(ota_chunk + (J6_COMMIT_AT - base))) {
      return false;
    }
  }
  return true;
}
static_assert(J6_STAGE_BYTES % J6_OTA_CHUNK_BYTES == 0, "the blank check reads whole chunks");
static_assert((J6_OWNER_AT - J6_STAGE_BASE) % J6_OTA_CHUNK_BYTES + J6_OWNER_BYTES <= J6_OTA_CHUNK_BYTES,
              "the owner tag lies within one chunk of the blank check");
static_assert((J6_COMMIT_AT - J6_STAGE_BASE) % J6_OTA_CHUNK_BYTES + J6_COMMIT_BYTES <= J6_OTA_CHUNK_BYTES,
              "the commit record lies within one chunk of the blank check");

}  // namespace

int ota_claim_stage(ota_claim_ground* ground) {
  if (ota_fread(J6_OWNER_AT, mine, J6_OWNER_BYTES) != 0) return J6_OTA_STAGE_NOT_OURS;
  if (j6_owner_tag_known(mine)) {
    *ground = ota_claim_ground::owner_tag;
    return 0;
  }
  if (ota_fread(J6_STAGE_HEADER_AT, mine, J6_STAGE_HEADER_BYTES) != 0) return J6_OTA_STAGE_NOT_OURS;
  uint32_t length = 0;
  if (j6_stage_header_check(mine, &length)) {
    // The built-in loader first; any other loader goes through the checks
    // of the recognisable loaders (which look for the built-in one again).
    const bool builtin = length == builtin_staged_length && kest_ota_hash(J6_STAGE_BODY_AT, 0) == 1;
    if (builtin ? commit_slot_read_ours() : family_content(length)) {
      *ground = ota_claim_ground::content;
      return 0;
    }
  }
  if (stage_blank()) {
    *ground = ota_claim_ground::blank;
    return 0;
  }
  return J6_OTA_STAGE_NOT_OURS;
}
