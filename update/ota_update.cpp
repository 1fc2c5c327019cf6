// The update run.  Order of the steps, each named below where it happens:
//   verify the container (header, table, file CRCs), choose the loader,
//   claim the stage, erase it and write our owner tag, stage the loader,
//   read it back, write the stage header, wait for the go-ahead, commit.
// Nothing is written before the claim; from the first erase on, every
// failure erases the whole stage again (the failure exit).
#include "ota_update.h"

#include "ota_buffers.h"
#include "ota_bytes.h"
#include "ota_chunks.h"
#include "ota_claim.h"
#include "ota_container.h"
#include "ota_crc.h"
#include "ota_link.h"
#include "ota_platform.h"
#include "ota_pool.h"
#include "ota_trust.h"
#include "trusted_loader.h"

J6_OTA_POOL uint8_t hdr[J6_OTA_HEADER_BYTES];
J6_OTA_POOL uint8_t mine[J6_OTA_MINE_BYTES];
J6_OTA_POOL uint8_t parm[J6_COMMIT_BYTES];

uint8_t ota_touched;
uint8_t j6_staged_foreign_loader;
uint32_t commits;
uint8_t committed[J6_COMMIT_BYTES];

namespace {

constexpr uint32_t run_budget_ms = 300000;
constexpr uint32_t go_ahead_attempts = 4;
constexpr uint32_t go_ahead_bytes = 8;
constexpr char go_ahead_answer[go_ahead_bytes] = "success";

constexpr uint32_t sector(uint32_t i) { return J6_STAGE_BASE + i * J6_STAGE_SECTOR_BYTES; }

int write_owner_tag() {
  if (ota_prog(J6_OWNER_AT, kest_ota_owner, J6_OWNER_BYTES) != 0) return J6_OTA_PROGRAM_FAILED;
  if (ota_fread(J6_OWNER_AT, mine, J6_OWNER_BYTES) != 0) return J6_OTA_PROGRAM_FAILED;
  return ota_same_bytes(mine, kest_ota_owner, J6_OWNER_BYTES) ? 0 : J6_OTA_PROGRAM_FAILED;
}

// What the claim rested on, for the failure exit.
ota_claim_ground claimed_on = ota_claim_ground::blank;

bool settled(uint8_t b) { return b == 0x00 || b == 0xFF; }

// Programs 0x00 over [from, to), at most one chunk; nothing when empty.
bool program_zeros(uint32_t from, uint32_t to) {
  if (from >= to) return true;
  for (uint32_t i = 0; i < to - from; ++i) ota_chunk[i] = 0;
  return ota_prog(from, ota_chunk, to - from) == 0;
}

// Before a stage under one of the family's tags loses anything, every byte
// of its record sector outside the tag slot that is neither 0x00 nor 0xFF
// is programmed to 0x00 (NOR flash clears bits without an erase), the
// commit slot first: a valid commit record is withdrawn before anything it
// names is erased, and when the record sector's erase is cut later, what
// stays of it is bytes of the tag among 0x00 and 0xFF, which the claim
// takes as blank, whatever an earlier owner had put there.
bool settle_record_sector() {
  if (ota_fread(J6_COMMIT_AT, parm, J6_COMMIT_BYTES) != 0) return false;
  bool commit_settled = true;
  for (uint32_t i = 0; i < J6_COMMIT_BYTES; ++i) commit_settled = commit_settled && settled(parm[i]);
  if (!commit_settled && !program_zeros(J6_COMMIT_AT, J6_COMMIT_AT + J6_COMMIT_BYTES)) return false;
  const uint32_t commit_end = J6_COMMIT_AT + J6_COMMIT_BYTES, owner_end = J6_OWNER_AT + J6_OWNER_BYTES;
  for (uint32_t base = J6_STAGE_RECORD_SECTOR; base < J6_STAGE_END; base += J6_OTA_CHUNK_BYTES) {
    const uint32_t end = base + J6_OTA_CHUNK_BYTES;
    if (ota_fread(base, ota_chunk, J6_OTA_CHUNK_BYTES) != 0) return false;
    bool chunk_settled = true;
    for (uint32_t a = base; a < end; ++a) {
      const bool in_slot = (a >= J6_COMMIT_AT && a < commit_end) || (a >= J6_OWNER_AT && a < owner_end);
      chunk_settled = chunk_settled && (in_slot || settled(ota_chunk[a - base]));
    }
    if (chunk_settled) continue;
    // The chunk outside the two slots (which lie in one chunk, the commit
    // slot first).
    const auto clamp = [base, end](uint32_t a) { return a < base ? base : a > end ? end : a; };
    if (!program_zeros(base, clamp(J6_COMMIT_AT)) || !program_zeros(clamp(commit_end), clamp(J6_OWNER_AT)) ||
        !program_zeros(clamp(owner_end), end)) {
      return false;
    }
  }
  return true;
}
static_assert(J6_COMMIT_AT < J6_OWNER_AT && J6_STAGE_END - J6_COMMIT_AT <= J6_OTA_CHUNK_BYTES,
              "commit slot and owner tag share the record sector's last chunk, the commit slot first");

// A stage taken on its content loses its record sector first.  When the
// loader a valid commit record names reaches into that sector, the record
// is withdrawn before: its CRC field, which the claim does not read for
// ownership, is programmed to zero (and, should the record's CRC be zero
// itself, the first identity byte past the family prefix as well).
bool withdraw_commit_over_record_sector() {
  uint32_t length = 0;
  if (ota_fread(J6_STAGE_HEADER_AT, mine, J6_STAGE_HEADER_BYTES) != 0 || !j6_stage_header_check(mine, &length) ||
      length <= J6_STAGE_RECORD_SECTOR - J6_STAGE_BASE) {
    return true;
  }
  if (ota_fread(J6_COMMIT_AT, parm, J6_COMMIT_BYTES) != 0) return false;
  if (j6_commit_record_check(parm) && !program_zeros(J6_COMMIT_AT, J6_COMMIT_AT + 2)) return false;
  if (ota_fread(J6_COMMIT_AT, parm, J6_COMMIT_BYTES) != 0) return false;
  constexpr uint32_t free_byte = J6_COMMIT_AT + J6_COMMIT_IDENTITY_AT + J6_IDENTITY_FAMILY_BYTES;
  return !j6_commit_record_check(parm) || program_zeros(free_byte, free_byte + 1);
}

// Erases the stage and writes our owner tag, in an order that leaves, at
// every moment, a stage that ota_claim_stage takes again and that never
// reads as committed over a loader that is not whole:
// - a stage taken on its content has a tag that is not ours and must go
//   first: the record sector (commit record and tag) is erased and our tag
//   written while the header and loader, the evidence the claim rested on,
//   remain; only then the sectors below;
// - any other stage is erased upwards, so that a tag in the last sector
//   stays until everything below it is gone; under one of the family's
//   tags the record sector is settled first (settle_record_sector).
int take_stage(ota_claim_ground ground) {
  ota_touched = 1;
  claimed_on = ground;
  if (ground == ota_claim_ground::content) {
    if (!withdraw_commit_over_record_sector()) return J6_OTA_PROGRAM_FAILED;
    if (ota_erase(J6_STAGE_RECORD_SECTOR) != 0) return J6_OTA_ERASE_FAILED;
    if (const int rc = write_owner_tag(); rc != 0) return rc;
    for (uint32_t i = 0; i + 1 < J6_STAGE_SECTORS; ++i) {
      if (ota_erase(sector(i)) != 0) return J6_OTA_ERASE_FAILED;
    }
    return 0;
  }
  if (ground == ota_claim_ground::owner_tag && !settle_record_sector()) return J6_OTA_PROGRAM_FAILED;
  for (uint32_t i = 0; i < J6_STAGE_SECTORS; ++i) {
    if (ota_erase(sector(i)) != 0) return J6_OTA_ERASE_FAILED;
  }
  return write_owner_tag();
}

// Programs the loader body at 0xE0020; `crc` receives the CRC Y of what was
// programmed.
int stage_loader(const ota_loader_choice& c, uint16_t* crc) {
  uint16_t y = 0;
  for (uint32_t done = 0; done < c.body_length;) {
    const uint32_t n = ota_chunk_of(done, c.body_length);
    if (c.from_link) {
      if (ota_read(c.body_offset + done, ota_chunk, n) != 0) return J6_OTA_STAGING_READ_FAILED;
    } else {
      for (uint32_t i = 0; i < n; ++i) ota_chunk[i] = j6_trusted_loader[done + i];
    }
    y = ota_crc16(ota_chunk, n, y);
    if (ota_prog(J6_STAGE_BODY_AT + done, ota_chunk, n) != 0) return J6_OTA_PROGRAM_FAILED;
    done += n;
  }
  *crc = y;
  return 0;
}

int read_back_loader(const ota_loader_choice& c, uint16_t y) {
  uint16_t r = 0;
  for (uint32_t done = 0; done < c.body_length;) {
    const uint32_t n = ota_chunk_of(done, c.body_length);
    if (ota_fread(J6_STAGE_BODY_AT + done, ota_chunk, n) != 0) return J6_OTA_READBACK_FAILED;
    if (!c.from_link && !ota_same_bytes(ota_chunk, j6_trusted_loader + done, n)) return J6_OTA_BUILTIN_READBACK_DIFFERS;
    r = ota_crc16(ota_chunk, n, r);
    done += n;
  }
  if (r != y || (c.from_link && y != c.body_crc)) return J6_OTA_READBACK_FAILED;
  return 0;
}

bool host_says_go() {
  for (uint32_t attempt = 0; attempt < go_ahead_attempts; ++attempt) {
    if (ota_read(J6_OTA_GO_AHEAD_ADDRESS, mine, go_ahead_bytes) != 0) continue;
    if (ota_bytes_equal(mine, go_ahead_answer, go_ahead_bytes)) return true;
  }
  return false;
}

// Writes the commit record and reads it back; 0, or the code the run ends with.
int commit() {
  j6_commit_record_build(parm, j6_staged_foreign_loader != 0 ? J6_IDENTITY_FOREIGN : J6_IDENTITY_OWN);
  if (ota_prog(J6_COMMIT_AT, parm, J6_COMMIT_BYTES) != 0 || ota_fread(J6_COMMIT_AT, mine, J6_COMMIT_BYTES) != 0 ||
      !ota_same_bytes(mine, parm, J6_COMMIT_BYTES)) {
    return ota_unstage() != 0 ? J6_OTA_UNSTAGE_FAILED : J6_OTA_COMMIT_FAILED;
  }
  ++commits;
  for (uint32_t i = 0; i < J6_COMMIT_BYTES; ++i) committed[i] = parm[i];
  return 0;
}

// Everything up to the go-ahead; a non-zero result goes to the failure exit.
int verify_and_stage() {
  uint32_t app_offset = 0, app_length = 0, loader_offset = 0, loader_length = 0;
  if (const int rc = ota_ufw(hdr, &app_offset, &app_length, &loader_offset, &loader_length); rc != 0) return rc;
  if (j6_ota_verify_payload(app_offset, app_length, ota_file_crc[J6_OTA_FILE_CRC_APP]) != 0 ||
      j6_ota_verify_payload(loader_offset, loader_length, ota_file_crc[J6_OTA_FILE_CRC_LOADER]) != 0) {
    return J6_OTA_FILE_CRC_DIFFERS;
  }
  ota_loader_choice loader{};
  if (const int rc = ota_choose_loader(app_offset, loader_offset, loader_length, &loader); rc != 0) return rc;
  j6_staged_foreign_loader = loader.foreign ? 1 : 0;

  ota_claim_ground ground{};
  if (const int rc = ota_claim_stage(&ground); rc != 0) return rc;
  if (const int rc = take_stage(ground); rc != 0) return rc;

  uint16_t y = 0;
  if (const int rc = stage_loader(loader, &y); rc != 0) return rc;
  if (const int rc = read_back_loader(loader, y); rc != 0) return rc;
  j6_stage_header_build(mine, J6_STAGE_HEADER_BYTES + loader.body_length);
  if (ota_prog(J6_STAGE_HEADER_AT, mine, J6_STAGE_HEADER_BYTES) != 0) return J6_OTA_HEADER_PROGRAM_FAILED;
  if (!host_says_go()) return J6_OTA_NO_GO_AHEAD;
  return 0;
}

}  // namespace

// Erases what the run has touched, in the order of the claim's erase:
// - a stage taken on its content whose tag slot does not (yet) hold one of
//   the family's tags keeps its header and loader, by which the next run
//   takes it again (the run erased at most its record sector);
// - otherwise the stage is erased upwards, the record sector last and,
//   under one of the family's tags, settled first.
// A tag slot that cannot be read decides neither: nothing is erased and
// the exit fails, rather than report a stage it did not clear as cleared.
int ota_unstage() {
  if (ota_touched == 0) return 0;
  if (ota_fread(J6_OWNER_AT, mine, J6_OWNER_BYTES) != 0) return J6_OTA_UNSTAGE_FAILED;
  const bool tagged = j6_owner_tag_known(mine);
  if (!tagged && claimed_on == ota_claim_ground::content) {
    ota_touched = 0;
    return 0;
  }
  if (tagged && !settle_record_sector()) return J6_OTA_UNSTAGE_FAILED;
  for (uint32_t i = 0; i < J6_STAGE_SECTORS; ++i) {
    if (ota_erase(sector(i)) != 0) return J6_OTA_UNSTAGE_FAILED;
  }
  ota_touched = 0;
  return 0;
}

int j6_ota_update() {
  ota_touched = 0;
  j6_staged_foreign_loader = 0;
  claimed_on = ota_claim_ground::blank;
  ota_deadline = ms + run_budget_ms;
  const int rc = verify_and_stage();
  if (rc == 0) return commit();
  return ota_unstage() != 0 ? J6_OTA_UNSTAGE_FAILED : rc;
}
