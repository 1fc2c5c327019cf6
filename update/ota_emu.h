// The emulated update platform (workstation code, not firmware): a flash
// with the device's boot and stage regions, an update host that answers
// read requests from a container held in memory, the millisecond clock,
// counters and fault switches.  It implements ota_platform.h.
//
// Beyond what the replay program needs, tests get a strict mode (every
// operation a real flash part would punish is flagged) and power cuts (the
// k-th flash operation is skipped, completed or torn, and the power then
// stays off: every later platform operation fails and changes nothing).
#pragma once

#include <cstdint>

#include "ota_platform.h"
#include "ota_stage.h"

// Container served by the host.
extern uint8_t* package;
extern uint32_t package_len;

// Flash backing.
extern uint8_t protected_boot[J6_BOOT_BYTES];
extern uint8_t stage[J6_STAGE_BYTES];

// Counters, all starting at 0.
extern uint32_t reads;             // read requests the host handled
extern uint32_t special_requests;  // go-ahead queries served
extern uint32_t erases;            // successful sector erases
extern uint32_t writes;            // successful program calls

// Fault switches (0 = off); `cancelled` is declared in ota_platform.h.
extern uint32_t deny_success;      // the host answers the go-ahead "notready"
extern uint32_t io_failure;        // erases fail once two have succeeded
extern uint32_t readback_corrupt;  // loader-area reads flip bit 4 once three programs succeeded

// Clears the clock, counters, switches, test controls and the link's receive
// buffer, and fills the stage with 0xFF.  The boot region and the container
// are left alone.
void ota_emu_reset();

// Writes a stale stage of this device family under an owner tag that is
// none of the family's: the loader body of the container's loader file at
// `loader_offset` (file length `loader_length`, 160..20224) with bit 0 of
// its last byte flipped, a stage header and a commit record naming
// "ota-TZ-2_900"; with `bad_record` the record's byte 2 is then changed so
// that its CRC no longer matches.  False, with the stage unchanged, when
// the length is out of range or the file does not lie inside `package`.
bool ota_emu_stale_stage(uint32_t loader_offset, uint32_t loader_length, bool bad_record);

// ---- test controls --------------------------------------------------------

// Strict mode: programming a byte that is not erased (to anything but 0x00,
// which clears whatever bits are left, as a NOR part allows), a range outside the
// stage, an erase of anything but a stage sector and a read outside the two
// regions are counted in
// ota_emu_violations (the first one is described in ota_emu_first_violation).
extern uint32_t ota_emu_strict;
extern uint32_t ota_emu_violations;
extern char ota_emu_first_violation[128];

// What happens at flash operation number ota_emu_cut_at (1-based):
//   before  power is cut before it (nothing changes)
//   after   it completes, then power is cut
//   torn    power is cut in its middle: a program has programmed only the
//           first half of its bytes, an erase has erased only the first
//           half of its sector
//   torn_tail the same, but it is the second half of the bytes or of the
//           sector that changed (how far a torn operation got, and where,
//           is not something a real part promises)
//   refused it fails (-1, nothing changes) and the power stays on, so the
//           run goes on into its own failure handling
//   nor     power is cut in its middle as a NOR part tears: a program has
//           cleared an arbitrary subset of the bits it was clearing, an
//           erase has erased an arbitrary subset of the sector's bytes (the
//           rest as they were).  The subset is drawn from ota_emu_tear_seed,
//           its density too, so that a seed sweep meets tears that barely
//           started, that nearly finished and everything between.
enum class ota_cut { none, before, after, torn, torn_tail, refused, nor };
// Flash operations (program and erase calls) seen since the last reset.
extern uint32_t ota_emu_flash_ops;
extern uint32_t ota_emu_cut_at;
extern ota_cut ota_emu_cut_kind;
extern uint32_t ota_emu_power_lost;
// The first flash operations of a run, as the device asked for them.
struct ota_emu_op {
  bool erase;
  uint32_t address;
  uint32_t length;
};
inline constexpr uint32_t J6_EMU_OP_LOG = 64;
extern ota_emu_op ota_emu_ops[J6_EMU_OP_LOG];
extern uint32_t ota_emu_tear_seed;
// Power comes back: clears the cut and the lost power, keeps the flash.
void ota_emu_power_on();

// A worn stage sector: every erase of the sector at ota_emu_worn_sector, or
// every program call whose range touches it, fails (-1, nothing changes),
// as often as it is tried.  The operation still counts as a flash
// operation, so that a power cut can fall on it.  0 = no worn sector.
enum class ota_wear { none, erase, program };
extern uint32_t ota_emu_worn_sector;
extern ota_wear ota_emu_worn;
extern uint32_t ota_emu_worn_hits;  // operations that met the worn sector
