// The device's update run: pull the container over the link, check all of
// it, decide the loader, claim the stage, stage and read back the loader,
// wait for the host's go-ahead and commit.  Nothing is written before the
// container has passed every check; a run that fails after writing leaves
// the stage erased (or, when it took the stage on its content but could
// not write its own tag, the header and loader it took the stage by); only
// a run that returns 0 leaves a commit record.
#pragma once

#include <cstdint>

#include "ota_stage.h"

// Result codes of j6_ota_update.  -1..-3 come from ota_ufw and -21..-24
// from j6_ota_app_layout unchanged.
enum : int {
  J6_OTA_OK = 0,
  J6_OTA_LOADER_HEADER_UNREADABLE = -6,
  J6_OTA_LOADER_HEADER_REFUSED = -7,
  J6_OTA_ERASE_FAILED = -8,
  J6_OTA_STAGING_READ_FAILED = -9,
  J6_OTA_PROGRAM_FAILED = -10,
  J6_OTA_READBACK_FAILED = -11,
  J6_OTA_HEADER_PROGRAM_FAILED = -12,
  J6_OTA_NO_GO_AHEAD = -13,
  J6_OTA_COMMIT_FAILED = -14,
  J6_OTA_STAGE_NOT_OURS = -15,
  J6_OTA_LOADER_REFUSED = -16,
  J6_OTA_UNSTAGE_FAILED = -17,
  J6_OTA_BUILTIN_READBACK_DIFFERS = -18,
  J6_OTA_FILE_CRC_DIFFERS = -25,
};

// Runs one update; 0 when the loader was staged and committed.
int j6_ota_update();

// 0 when ota_crc16 over `length` container bytes at `offset`, read in chunks
// of at most 512 with one tick each, equals `expected_crc`; else -25.
int j6_ota_verify_payload(uint32_t offset, uint32_t length, uint32_t expected_crc);

// 1 when the 6898 bytes at `address` (a container offset over the link when
// `from_link` is set, else a flash address) equal j6_trusted_loader; 0 at
// the first difference or failed read.  One tick per chunk read.
int kest_ota_hash(uint32_t address, int from_link);

// When the run has touched the stage, erases it and clears ota_touched: the
// five sectors in ascending order, the record sector's stray bytes first
// programmed to 0x00 when one of the family's tags is in its slot; a stage
// taken on its content whose slot holds none of them yet keeps its header
// and loader (those stay, for a later run to recognise).  0, or -17 at the
// first failing read, erase or program (the flag then stays set).
int ota_unstage();

// Run state; the first two are cleared at the start of every run.
extern uint8_t ota_touched;               // the run has erased or programmed the stage
extern uint8_t j6_staged_foreign_loader;  // the staged loader is not the built-in one

// Observation points: completed commits and a copy of the last record.
extern uint32_t commits;
extern uint8_t committed[J6_COMMIT_BYTES];
