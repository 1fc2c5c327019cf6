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

// ---- test controls --------------------------------------------------------

// Strict mode: programming a byte that is not erased, a range outside the
// stage, an erase of anything but a stage sector and a read outside the two
// regions are counted in
// ota_emu_violations (the first one is described in ota_emu_first_violation).
extern uint32_t ota_emu_strict;
extern uint32_t ota_emu_violations;
extern char ota_emu_first_violation[128];

enum class ota_cut { none, before, after, torn };
// Flash operations (program and erase calls) seen since the last reset.
extern uint32_t ota_emu_flash_ops;
// Cut power at flash operation number ota_emu_cut_at (1-based) in the way
// ota_emu_cut_kind says.  A torn program programs the first half of its
// bytes; a torn erase erases the first half of the sector.
extern uint32_t ota_emu_cut_at;
extern ota_cut ota_emu_cut_kind;
extern uint32_t ota_emu_power_lost;
// Power comes back: clears the cut and the lost power, keeps the flash.
void ota_emu_power_on();
