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
//   header valid, commit record erased or partly written or
//     erased (any tag), loader recognised                   -> content
//   every byte erased, but the tag slot may hold part of one
//     of the family's tags and the commit slot part of a
//     family commit record                                  -> blank
//   anything else                                           -> refused, -15
//
// The "partly" rows are the states an interrupted claim of ours leaves
// behind (see ota_update.cpp): the claim erases the sector that holds the
// commit record and the tag before anything else, and a NOR part torn in
// that erase leaves an arbitrary subset of its bytes erased, the rest as
// they were, so that the commit record may be gone in part or whole while
// the tag is still whole, gone in part or gone; and a record torn while it
// was programmed, then torn again while it was erased, leaves bits of
// itself behind in a stage that is otherwise blank.  Without them a power
// cut in the middle of taking a stage would leave a device that no later
// run could update.  A commit record with a bit cleared that no family
// record clears keeps the stage refused.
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

// An unmarked stage whose valid header names `length` staged bytes still
// holds a family loader, committed or with its commit record withdrawn.
bool family_content(uint32_t length) {
  if (length < J6_STAGED_LENGTH_MIN || length > J6_STAGED_LENGTH_MAX) return false;
  if (ota_fread(J6_COMMIT_AT, parm, J6_COMMIT_BYTES) != 0) return false;
  const bool committed_pair = j6_commit_record_check(parm);
  const bool claim_interrupted = j6_commit_record_partial(parm);
  if (!committed_pair && !claim_interrupted) return false;
  return staged_loader_recognised(length) == check::yes;
}

// Every stage byte erased, except that the owner tag slot may hold part of
// one of the family's tags and the commit slot part of a family commit
// record.  One tick per chunk.
bool stage_blank() {
  const auto in = [](uint32_t address, uint32_t at, uint32_t n) { return address >= at && address < at + n; };
  for (uint32_t done = 0; done < J6_STAGE_BYTES; done += J6_OTA_CHUNK_BYTES) {
    const uint32_t base = J6_STAGE_BASE + done;
    if (ota_fread(base, ota_chunk, J6_OTA_CHUNK_BYTES) != 0) return false;
    ++ms;
    for (uint32_t i = 0; i < J6_OTA_CHUNK_BYTES; ++i) {
      if (in(base + i, J6_OWNER_AT, J6_OWNER_BYTES) || in(base + i, J6_COMMIT_AT, J6_COMMIT_BYTES)) continue;
      if (ota_chunk[i] != 0xFF) return false;
    }
    if (in(J6_OWNER_AT, base, J6_OTA_CHUNK_BYTES) && !j6_owner_tag_partial(ota_chunk + (J6_OWNER_AT - base))) return false;
    if (in(J6_COMMIT_AT, base, J6_OTA_CHUNK_BYTES) && !j6_commit_record_partial(ota_chunk + (J6_COMMIT_AT - base))) {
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
    const bool builtin = length == builtin_staged_length && kest_ota_hash(J6_STAGE_BODY_AT, 0) == 1;
    if (builtin || family_content(length)) {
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
