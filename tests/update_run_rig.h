// Test rig of the update run: containers from the packer, the emulated
// platform in strict mode, and the stage contents the replay modes and the
// field can leave behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ota_emu.h"
#include "ota_pack.h"
#include "update_run_stage.h"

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

// Prepares the stage (for the container now served; see rig_write_stage)
// and resets the clock and counters afterwards.
void rig_stage(rig_stage_kind kind);
