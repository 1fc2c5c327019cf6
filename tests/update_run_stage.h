// The stage contents an update run can find, written into the emulated
// platform's stage for the container it serves.  Free of GoogleTest, so that
// the run's tests and the whole-run fuzz harness build the same stages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ota_emu.h"
#include "ota_pack.h"

// The stage byte at a flash address of the stage region.
inline uint8_t* stage_at(uint32_t address) { return stage + (address - J6_STAGE_BASE); }

// The fuzz harness chooses a kind by its number.
enum class rig_stage_kind {
  blank = 0,
  stale_foreign = 1,      // family stage under a foreign tag (the stale-valid mode)
  builtin_committed = 2,  // what a plain update leaves: our tag, built-in loader, committed
  builtin_unmarked = 3,   // built-in loader with its header under a foreign tag
  previous_blank = 4,     // blank but for the previous release's owner tag
  previous_loader = 5,    // the built-in loader committed under the previous tag
  legacy_blank = 6,       // blank but for the legacy owner tag
  legacy_loader = 7,      // the stale family stage under the legacy tag
  stale_bad_record = 8,   // the stale family stage with a broken commit record
};
inline constexpr uint32_t J6_RIG_STAGE_KINDS = 9;
const char* rig_stage_name(rig_stage_kind kind);
// The name of a power cut kind in failure lines and replay keys.
const char* rig_cut_name(ota_cut c);

// Packs a container from packer arguments; "@L" stands for the built-in
// loader as the loader body (written once per process to a temporary file
// that is removed when the process ends).  False, with the packer's reason
// in `error`, when the packer refuses.
bool rig_pack_container(std::vector<std::string> args, ota_pack_result* out, std::string* error);

// Serves `length` bytes at `data` as the container, clears the platform
// (flash stage erased, strict mode on), the run's observation points and
// run state, and loads the fixed boot image rig_boot_intact checks.
void rig_platform_on(uint8_t* data, uint32_t length);
// Clears the run's observation points (commits, committed) and run state,
// as every power-up does.
void rig_clear_observations();
bool rig_boot_intact();

// The served container's loader file as ota_ufw finds it.  The clock and
// the host's read count are left as they were.
bool rig_loader_file(uint32_t* offset, uint32_t* length);

// Writes the stale family stage made from the served container's loader
// file (see ota_emu_stale_stage); false, the stage unchanged, when the
// container yields none.
bool rig_stale_stage(bool bad_record);

// Erases the stage and writes `kind` into it; false when the stale stage
// cannot be made from the served container, the stage then left erased.
bool rig_write_stage(rig_stage_kind kind);
