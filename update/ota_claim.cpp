// Stage ownership: the update never overwrites a stage it cannot recognise
// as this device family's own, unless the stage is blank.  Everything read
// here may have been written by another owner, or left half-written by an
// interrupted run of ours; nothing is written.
//
// What each content of the stage leads to (tag = owner tag slot, header =
// stage header, commit = commit record):
//
//   tag is one of the family's three                       -> owner_tag
//   header valid, 6930 bytes, built-in loader staged        -> content
//   header valid and commit record valid, loader recognised -> content
//   header valid, commit record and tag erased (or the tag
//     partly ours), loader recognised                       -> content
//   every byte erased (the tag slot may be partly ours)     -> blank
//   anything else                                           -> refused, -15
//
// The two "partly ours" and "commit erased" rows are the states an
// interrupted claim of ours leaves behind (see ota_update.cpp): without them
// a power cut in the middle of taking a stage would leave a device that no
// later run could update.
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

bool all_erased(const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (p[i] != 0xFF) return false;
  }
  return true;
}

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

// An unmarked stage whose valid header names `length` staged bytes still
// holds a family loader.  `tag_ours`: the tag slot is erased or partly
// programmed with our tag.
bool family_content(uint32_t length, bool tag_ours) {
  if (length < J6_STAGED_LENGTH_MIN || length > J6_STAGED_LENGTH_MAX) return false;
  if (ota_fread(J6_COMMIT_AT, parm, J6_COMMIT_BYTES) != 0) return false;
  const bool committed_pair = j6_commit_record_check(parm);
  const bool claim_interrupted = tag_ours && all_erased(parm, J6_COMMIT_BYTES);
  if (!committed_pair && !claim_interrupted) return false;
  return staged_loader_recognised(length) == check::yes;
}

// Every stage byte erased, except that the owner tag slot may hold the start
// of our own tag.  One tick per chunk.
bool stage_blank() {
  for (uint32_t done = 0; done < J6_STAGE_BYTES; done += J6_OTA_CHUNK_BYTES) {
    if (ota_fread(J6_STAGE_BASE + done, ota_chunk, J6_OTA_CHUNK_BYTES) != 0) return false;
    ++ms;
    for (uint32_t i = 0; i < J6_OTA_CHUNK_BYTES; ++i) {
      const uint32_t address = J6_STAGE_BASE + done + i;
      if (address >= J6_OWNER_AT && address < J6_OWNER_AT + J6_OWNER_BYTES) continue;
      if (ota_chunk[i] != 0xFF) return false;
    }
    if (J6_OWNER_AT >= J6_STAGE_BASE + done && J6_OWNER_AT < J6_STAGE_BASE + done + J6_OTA_CHUNK_BYTES &&
        !j6_owner_tag_partial(ota_chunk + (J6_OWNER_AT - J6_STAGE_BASE - done))) {
      return false;
    }
  }
  return true;
}
static_assert(J6_STAGE_BYTES % J6_OTA_CHUNK_BYTES == 0, "the blank check reads whole chunks");
static_assert((J6_OWNER_AT - J6_STAGE_BASE) % J6_OTA_CHUNK_BYTES + J6_OWNER_BYTES <= J6_OTA_CHUNK_BYTES,
              "the owner tag lies within one chunk of the blank check");

}  // namespace

int ota_claim_stage(ota_claim_ground* ground) {
  if (ota_fread(J6_OWNER_AT, mine, J6_OWNER_BYTES) != 0) return J6_OTA_STAGE_NOT_OURS;
  if (j6_owner_tag_known(mine)) {
    *ground = ota_claim_ground::owner_tag;
    return 0;
  }
  const bool tag_ours = j6_owner_tag_partial(mine);

  if (ota_fread(J6_STAGE_HEADER_AT, mine, J6_STAGE_HEADER_BYTES) != 0) return J6_OTA_STAGE_NOT_OURS;
  uint32_t length = 0;
  if (j6_stage_header_check(mine, &length)) {
    const bool builtin = length == builtin_staged_length && kest_ota_hash(J6_STAGE_BODY_AT, 0) == 1;
    if (builtin || family_content(length, tag_ours)) {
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
