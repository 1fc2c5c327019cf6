// The update platform of the image: no update host is attached to the
// emulated core, so the transport refuses every frame and the flash driver
// refuses every access.  An update run therefore fails at its first link
// read, which is all the device scenarios ask of it: that the whole update
// core links and runs to a result code on the device.
#include "ota_platform.h"

uint32_t ms;
uint32_t cancelled;

int ota_fread(uint32_t, uint8_t*, uint32_t) { return -1; }
int ota_prog(uint32_t, const uint8_t*, uint32_t) { return -1; }
int ota_erase(uint32_t) { return -1; }
int ota_transport_send(const uint8_t*, uint32_t) { return -1; }
