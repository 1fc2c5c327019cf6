// What the update core needs from the platform it runs on.  On the
// instrument these are the flash and timer drivers and the USB HID
// transport; on the workstation the emulated platform (ota_emu.*) provides
// them.  Every primitive returns 0 on success and -1 on failure.
#pragma once

#include <cstdint>

// Millisecond clock.  The platform never advances it by itself: the update
// core adds one tick per link poll and per processed chunk, so a run's
// elapsed time is a fixed function of its inputs.
extern uint32_t ms;

// Transfer cancelled by the host: link reads fail once ms exceeds 50.
extern uint32_t cancelled;

// Local flash read; the range must lie inside the boot or the stage region.
int ota_fread(uint32_t address, uint8_t* buffer, uint32_t length);
// Programs bytes inside the stage region; programming can only clear bits.
int ota_prog(uint32_t address, const uint8_t* data, uint32_t length);
// Sets one 4096-byte sector to 0xFF.
int ota_erase(uint32_t sector_address);

// Hands one framed message (0xF0, packed bytes, 0xF7) to the transport.
// The transport delivers the host's packed reply bytes into the link's
// receive buffer (`response`, `response_len`, see ota_link.h), possibly
// before this call returns.
int ota_transport_send(const uint8_t* frame, uint32_t length);
