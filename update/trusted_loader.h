// The device's own loader, built into read-only data.  Its bytes are a build
// input (update/run.cmake: generated from a fixed seed, or the file named by
// J6_TRUSTED_LOADER); every acceptable loader, this one included, carries the
// loader tag in its first 512 bytes.
#pragma once

#include <cstdint>

inline constexpr uint32_t J6_TRUSTED_LOADER_BYTES = 6898;
extern const uint8_t j6_trusted_loader[J6_TRUSTED_LOADER_BYTES];
