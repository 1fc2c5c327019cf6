// Working buffers of the update run, in the .pool section beside the
// shared chunk buffer (ota_pool.h).  Internal to the run's own files.
#pragma once

#include <cstdint>

#include "ota_format.h"
#include "ota_stage.h"

inline constexpr uint32_t J6_OTA_MINE_BYTES = 512;

extern uint8_t hdr[J6_OTA_HEADER_BYTES];  // container header, then the loader file header
extern uint8_t mine[J6_OTA_MINE_BYTES];   // read-backs: owner tag, stage header, go-ahead, commit record
extern uint8_t parm[J6_COMMIT_BYTES];     // commit record being written or checked
