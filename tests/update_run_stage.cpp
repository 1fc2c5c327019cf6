#include "update_run_stage.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "ota_container.h"
#include "ota_emu.h"
#include "ota_update.h"
#include "trusted_loader.h"

namespace {

constexpr char stale_tag[J6_OWNER_BYTES + 1] = "FOREIGN-OTA-STAG";

// The built-in loader as a file, for the packer, which reads loaders from
// files.  One per process: tests of one binary run side by side.
struct temp_loader {
  std::string path;
  bool ok = false;
  temp_loader() {
    path = (std::filesystem::temp_directory_path() / ("j6_builtin_loader_" + std::to_string(getpid()) + ".bin")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    ok = std::fwrite(j6_trusted_loader, 1, sizeof j6_trusted_loader, f) == sizeof j6_trusted_loader;
    ok = std::fclose(f) == 0 && ok;
  }
  ~temp_loader() { std::remove(path.c_str()); }
};

uint8_t boot_byte(uint32_t i) { return static_cast<uint8_t>(i * 7 + 3); }

}  // namespace

void rig_platform_on(uint8_t* data, uint32_t length) {
  package = data;
  package_len = length;
  ota_emu_reset();
  ota_emu_strict = 1;
  for (uint32_t i = 0; i < J6_BOOT_BYTES; ++i) protected_boot[i] = boot_byte(i);
  rig_clear_observations();
}

void rig_clear_observations() {
  commits = 0;
  std::memset(committed, 0, sizeof committed);
  ota_touched = 0;
  j6_staged_foreign_loader = 0;
}

bool rig_boot_intact() {
  for (uint32_t i = 0; i < J6_BOOT_BYTES; ++i) {
    if (protected_boot[i] != boot_byte(i)) return false;
  }
  return true;
}

bool rig_pack_container(std::vector<std::string> args, ota_pack_result* out, std::string* error) {
  static const temp_loader loader;
  for (auto& a : args) {
    if (a == "@L") {
      if (!loader.ok) {
        *error = "cannot write the built-in loader to " + loader.path;
        return false;
      }
      a = loader.path;
    }
  }
  args.insert(args.end(), {"-o", "unused"});
  ota_pack_options o;
  return ota_pack_parse(args, &o, error) && ota_pack(o, out, error);
}

const char* rig_cut_name(ota_cut c) {
  switch (c) {
    case ota_cut::none: return "none";
    case ota_cut::before: return "before";
    case ota_cut::after: return "after";
    case ota_cut::torn: return "torn";
    case ota_cut::torn_tail: return "torn-tail";
    case ota_cut::refused: return "refused";
    case ota_cut::nor: return "nor";
  }
  return "?";
}

const char* rig_stage_name(rig_stage_kind kind) {
  switch (kind) {
    case rig_stage_kind::blank: return "blank";
    case rig_stage_kind::stale_foreign: return "stale-foreign";
    case rig_stage_kind::builtin_committed: return "builtin-committed";
    case rig_stage_kind::builtin_unmarked: return "builtin-unmarked";
    case rig_stage_kind::previous_blank: return "previous-blank";
    case rig_stage_kind::previous_loader: return "previous-loader";
    case rig_stage_kind::legacy_blank: return "legacy-blank";
    case rig_stage_kind::legacy_loader: return "legacy-loader";
    case rig_stage_kind::stale_bad_record: return "stale-bad-record";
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
  uint8_t* tag = stage + (J6_OWNER_AT - J6_STAGE_BASE);
  switch (kind) {
    case rig_stage_kind::blank:
      break;
    case rig_stage_kind::stale_foreign:
      return rig_stale_stage(false);
    case rig_stage_kind::stale_bad_record:
      return rig_stale_stage(true);
    case rig_stage_kind::legacy_loader:
      if (!rig_stale_stage(false)) return false;
      std::memcpy(tag, j6_legacy_torvex_owner, J6_OWNER_BYTES);
      break;
    case rig_stage_kind::previous_blank:
      std::memcpy(tag, kest_ota_old_owner, J6_OWNER_BYTES);
      break;
    case rig_stage_kind::legacy_blank:
      std::memcpy(tag, j6_legacy_torvex_owner, J6_OWNER_BYTES);
      break;
    case rig_stage_kind::builtin_committed:
    case rig_stage_kind::builtin_unmarked:
    case rig_stage_kind::previous_loader: {
      j6_stage_header_build(stage, J6_STAGE_HEADER_BYTES + J6_TRUSTED_LOADER_BYTES);
      std::memcpy(stage + J6_STAGE_HEADER_BYTES, j6_trusted_loader, J6_TRUSTED_LOADER_BYTES);
      if (kind == rig_stage_kind::builtin_unmarked) {
        std::memcpy(tag, stale_tag, J6_OWNER_BYTES);
      } else {
        j6_commit_record_build(stage + (J6_COMMIT_AT - J6_STAGE_BASE), J6_IDENTITY_OWN);
        std::memcpy(tag, kind == rig_stage_kind::previous_loader ? kest_ota_old_owner : kest_ota_owner, J6_OWNER_BYTES);
      }
      break;
    }
  }
  return true;
}
