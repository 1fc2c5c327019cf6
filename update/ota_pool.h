// The update core's larger working buffers.  They live, 32-byte aligned, in
// a dedicated writable data section `.pool` so that the device's linker
// script can place them in one block of RAM.  Only mutable, zero-initialised
// objects may go there (a const object would clash with the section's flags).
#pragma once

#include <cstdint>

// The one macro of the update core: a section attribute cannot be spelled as
// a constant or a function.
#define J6_OTA_POOL __attribute__((section(".pool"), aligned(32)))

// Largest single read the core ever makes, over the link or from flash.
inline constexpr uint32_t J6_OTA_CHUNK_BYTES = 512;
// Largest configuration file of an application image.
inline constexpr uint32_t J6_OTA_CONFIG_BYTES = 1024;

// Chunk buffer shared by the verification loops of the container readers
// and of the update run; no two users hold data in it at the same time.
extern uint8_t ota_chunk[J6_OTA_CHUNK_BYTES];
// The application image's configuration file, read by j6_ota_app_layout.
extern uint8_t ota_config_file[J6_OTA_CONFIG_BYTES];
