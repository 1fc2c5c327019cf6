// The stage contents an update run can find, written into the emulated
// platform's stage for the container it serves.  Free of GoogleTest, so that
// the run's tests and the whole-run fuzz harness build the same stages.
#pragma once

#include <cstdint>

// The fuzz harness chooses a kind by its number.
enum class rig_stage_kind {
  blank = 0,
  stale_foreign = 1,      // family stage under a foreign tag (the stale-valid mode)
  builtin_committed = 2,  // what a plain update leaves: our tag, built-in loader, committed
  builtin_unmarked = 3,   // built-in loader with its header under a foreign tag
};
const char* rig_stage_name(rig_stage_kind kind);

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
