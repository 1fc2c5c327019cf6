#include "update_run_stage.h"

#include <cstring>

#include "ota_container.h"
#include "ota_emu.h"
#include "trusted_loader.h"

namespace {

constexpr char stale_tag[J6_OWNER_BYTES + 1] = "FOREIGN-OTA-STAG";

}  // namespace

const char* rig_stage_name(rig_stage_kind kind) {
  switch (kind) {
    case rig_stage_kind::blank: return "blank";
    case rig_stage_kind::stale_foreign: return "stale-foreign";
    case rig_stage_kind::builtin_committed: return "builtin-committed";
    case rig_stage_kind::builtin_unmarked: return "builtin-unmarked";
  }
  return "?";
}

bool rig_loader_file(uint32_t* offset, uint32_t* length) {
  static uint8_t scratch[1024];
  uint32_t a = 0, b = 0;
  const uint32_t saved_ms = ms, saved_reads = reads;
  const bool ok = ota_ufw(scratch, &a, &b, offset, length) == 0;
  ms = saved_ms;
  reads = saved_reads;
  return ok;
}

bool rig_stale_stage(bool bad_record) {
  uint32_t offset = 0, length = 0;
  return rig_loader_file(&offset, &length) && ota_emu_stale_stage(offset, length, bad_record);
}

bool rig_write_stage(rig_stage_kind kind) {
  std::memset(stage, 0xFF, sizeof stage);
  switch (kind) {
    case rig_stage_kind::blank:
      break;
    case rig_stage_kind::stale_foreign:
      return rig_stale_stage(false);
    case rig_stage_kind::builtin_committed:
    case rig_stage_kind::builtin_unmarked: {
      j6_stage_header_build(stage, J6_STAGE_HEADER_BYTES + J6_TRUSTED_LOADER_BYTES);
      std::memcpy(stage + J6_STAGE_HEADER_BYTES, j6_trusted_loader, J6_TRUSTED_LOADER_BYTES);
      uint8_t* tag = stage + (J6_OWNER_AT - J6_STAGE_BASE);
      if (kind == rig_stage_kind::builtin_committed) {
        j6_commit_record_build(stage + (J6_COMMIT_AT - J6_STAGE_BASE), J6_IDENTITY_OWN);
        std::memcpy(tag, kest_ota_owner, J6_OWNER_BYTES);
      } else {
        std::memcpy(tag, stale_tag, J6_OWNER_BYTES);
      }
      break;
    }
  }
  return true;
}
