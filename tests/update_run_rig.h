// Test rig of the update run: containers from the packer, the emulated
// platform in strict mode, and the stage contents the replay modes and the
// field can leave behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ota_emu.h"
#include "ota_pack.h"

// Builds a container from packer arguments; "@L" stands for the built-in
// loader as the loader body.  Fails the test on a refused request.
std::vector<uint8_t> rig_pack(const std::vector<std::string>& args, ota_pack_result* layout = nullptr);

// The built-in loader as the plain container carries it, and a container
// with a new (foreign) loader.
const std::vector<uint8_t>& rig_plain();
const std::vector<uint8_t>& rig_incoming();

// Serves `container`, clears the platform, the run's observation points and
// the stage, and loads a fixed boot image; strict mode on.
void rig_power_up(std::vector<uint8_t>& container);
// Clears clock, counters and switches but keeps the flash (a reboot).
void rig_reboot();
bool rig_boot_intact();

enum class rig_stage_kind {
  blank,
  stale_foreign,      // family stage under a foreign tag (the stale-valid mode)
  builtin_committed,  // what a plain update leaves: our tag, built-in loader, committed
  builtin_unmarked,   // built-in loader with its header under a foreign tag
};
const char* rig_stage_name(rig_stage_kind kind);
// Prepares the stage (for the container now served) and resets the clock
// and counters afterwards.
void rig_stage(rig_stage_kind kind);

// The container's loader file as ota_ufw finds it.
bool rig_loader_file(uint32_t* offset, uint32_t* length);
