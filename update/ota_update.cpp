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

// Erases the stage and writes our owner tag, in an order that leaves, at
// every moment, a stage that ota_claim_stage recognises again and that
// never reads as committed over a half-erased loader:
// - a stage claimed on its content has a foreign tag that must go first:
//   the record sector (commit record and tag) is erased and our tag written
//   while the header and loader, the evidence the claim rested on, remain;
// - so is a stage that holds a valid commit record: the commit is withdrawn
//   before anything it names is erased, and the header and loader left in
//   the meantime are recognised on their own;
// - any other stage claimed on its owner tag (or blank) is erased upwards,
//   so that the tag in the last sector stays until everything below it is
//   gone.
int take_stage(ota_claim_ground ground) {
  ota_touched = 1;
  const bool holds_commit = ota_fread(J6_COMMIT_AT, parm, J6_COMMIT_BYTES) == 0 && j6_commit_record_check(parm);
  if (ground == ota_claim_ground::content || holds_commit) {
    if (ota_erase(J6_STAGE_RECORD_SECTOR) != 0) return J6_OTA_ERASE_FAILED;
    if (const int rc = write_owner_tag(); rc != 0) return rc;
    for (uint32_t i = 0; i + 1 < J6_STAGE_SECTORS; ++i) {
      if (ota_erase(sector(i)) != 0) return J6_OTA_ERASE_FAILED;
    }
    return 0;
  }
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

// Erases what the run has touched, in an order that, like the claim's,
// never leaves a stage that reads as committed over a half-erased loader
// nor one that no later run recognises:
// - a valid commit record is withdrawn first, and when its sector cannot
//   be erased nothing it names is erased either;
// - without one of the family's tags in its slot (the run withdrew another
//   owner's record sector but could not write its own tag), the header and
//   loader are what a later run takes the stage by, and they stay;
// - otherwise the sectors go upwards, the tag in the last one staying
//   until everything below it is gone.
int ota_unstage() {
  if (ota_touched == 0) return 0;
  if (ota_fread(J6_COMMIT_AT, parm, J6_COMMIT_BYTES) == 0 && j6_commit_record_check(parm) &&
      ota_erase(J6_STAGE_RECORD_SECTOR) != 0) {
    return J6_OTA_UNSTAGE_FAILED;
  }
  uint32_t length = 0;
  if (ota_fread(J6_OWNER_AT, mine, J6_OWNER_BYTES) == 0 && !j6_owner_tag_known(mine) &&
      ota_fread(J6_STAGE_HEADER_AT, mine, J6_STAGE_HEADER_BYTES) == 0 && j6_stage_header_check(mine, &length)) {
    ota_touched = 0;
    return 0;
  }
  for (uint32_t i = 0; i < J6_STAGE_SECTORS; ++i) {
    if (ota_erase(sector(i)) != 0) return J6_OTA_UNSTAGE_FAILED;
  }
  ota_touched = 0;
  return 0;
}

int j6_ota_update() {
  ota_touched = 0;
  j6_staged_foreign_loader = 0;
  ota_deadline = ms + run_budget_ms;
  const int rc = verify_and_stage();
  if (rc == 0) return commit();
  return ota_unstage() != 0 ? J6_OTA_UNSTAGE_FAILED : rc;
}
