// The emulated device's only peripheral: a mailbox through which the image
// learns which scenario to run and reports its results, and through which
// the emulator learns when the image is inside a render call.  Shared by the
// image (device side) and the emulator (host side).
#pragma once

#include <cstdint>

inline constexpr uint32_t J6_MAILBOX_BASE = 0x40000000;
inline constexpr uint32_t J6_MAILBOX_BYTES = 0x1000;

// Word offsets from the base.
enum : uint32_t {
  J6_MB_SELECT = 0x00,    // read: scenario number to run
  J6_MB_GATE = 0x04,      // write: any value opens the count, the image is entering a render call
  J6_MB_FRAMES = 0x08,    // write: frames the call rendered; closes the count
  J6_MB_HASH_LO = 0x0C,   // write: low word of the scenario's hash
  J6_MB_HASH_HI = 0x10,   // write: high word
  J6_MB_DONE = 0x14,      // write: the scenario finished with this status (0 = ran); stops the core
};
